/*
 * Starts a terminal or the desktop's file browser in a folder. On failure, the optional error
 * string receives the program or folder that could not be started. Both hand the work to the
 * platform layer and return without waiting for the started program.
 */
#include "panes/pane_launch.h"

#include "app/engine/launcher.h"
#include "platform/desktop.h"
#include "platform/desktop_apps.h"

namespace tp::panes {

namespace {

// Starts argv detached in `folder`; on failure the program's name becomes the error text.
bool start(const std::vector<std::string>& argv, const std::string& folder, wxString* error) {
    if (platform::spawn_detached(argv, folder) == 0) return true;
    if (error) *error = wxString::FromUTF8(argv.front());
    return false;
}

} // namespace

bool open_terminal(const std::string& folder, const wxString& title, const std::vector<std::string>& command,
                   wxString* error) {
    const std::string terminal = engine::terminal_program();
    // When no terminal program is found, the error names x-terminal-emulator.
    if (terminal.empty()) {
        if (error) *error = "x-terminal-emulator";
        return false;
    }
    std::vector<std::string> argv{terminal, "-T", title.utf8_string()};
    if (!command.empty()) {
        // The command's words reach the program as arguments of the shell, never as shell text.
        argv.insert(argv.end(),
                    {"-e", "/bin/sh", "-c", "\"$@\"; echo; printf '%s' \"$0\"; read -r _", "Press Enter"});
        // Under sh -c, the word after the script ("Press Enter") becomes $0 and the command's
        // words become $@. The script therefore runs them unchanged, prints a blank line and the
        // prompt, and waits for a line of input.
        argv.insert(argv.end(), command.begin(), command.end());
    }
    return start(argv, folder, error);
}

bool open_in_file_browser(const std::string& folder, wxString* error) {
    // A zero return is success; otherwise the folder itself becomes the error text.
    if (platform::open_with_default_application(folder) == 0) return true;
    if (error) *error = wxString::FromUTF8(folder);
    return false;
}

} // namespace tp::panes
