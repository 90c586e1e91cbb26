// The desktop's start-up entry of the program: an XDG autostart file
// "$XDG_CONFIG_HOME/autostart/<name>.desktop" that starts the executable at log-in, with the
// argument "--tray" for the variant that starts in the tray. A desktop entry has no show state of
// its own: "--show=minimized" or "--show=maximized" on the Exec line carries it.
#pragma once

#include <string>

namespace tp::platform {

enum class AutostartShow { Normal, Minimized, Maximized };

struct AutostartEntry {
    bool exists = false;
    bool tray = false; // the Exec line carries "--tray" (any case)
    AutostartShow show = AutostartShow::Normal; // "--show=minimized" / "--show=maximized" (any case)
};

// The path of the entry of the program called `name`.
std::string autostart_path(const std::string& name);

AutostartEntry read_autostart(const std::string& name);

// Writes the entry (replacing an older one) for `executable`. The path is quoted by the rules of
// the desktop-entry Exec key, so that no character of it is taken as a field code, a word break
// or a shell character. 0 / -1 (errno; EINVAL for a path with a line break).
int write_autostart(const std::string& name, const std::string& executable, bool tray,
                    AutostartShow show = AutostartShow::Normal);

// Removes the entry; 0 also when there was none, -1 (errno) when it could not be removed.
int remove_autostart(const std::string& name);

} // namespace tp::platform
