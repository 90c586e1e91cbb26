/*
 * Reads, writes and removes the program's desktop entry in the autostart folder under the user's
 * config home. A write goes to a ".new" file that is renamed over the entry only after all of it
 * has been written, and a failure returns -1 with errno set. A read only scans the Exec lines for
 * the tray and show switches.
 */
#include "platform/autostart.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/user_folders.h"

namespace tp::platform {

namespace {

// One argument of an Exec key: inside double quotes when it holds a reserved character, with '"',
// '`', '$' and '\' escaped there; '%' doubled (field codes); then the string-value escape of the
// key file doubles every backslash once more.
std::string exec_argument(const std::string& arg) {
    static const std::string reserved = " \t\"'\\><~|&;$*?#()`=";
    std::string word;
    // Example: "/opt/my app" holds a space and is written inside double quotes; an empty argument
    // becomes a pair of quotes, so it stays one argument.
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) word += '\\';
        if (c == '%') word += '%';
        word += c;
    }
    if (quote) word = "\"" + word + "\"";
    std::string value;
    // Example: a\b is quoted, its backslash is escaped to two, and this pass doubles both, leaving
    // four backslashes in the file.
    for (char c : word) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

std::string autostart_path(const std::string& name) { return xdg_config_home() + "/autostart/" + name + ".desktop"; }

AutostartEntry read_autostart(const std::string& name) {
    AutostartEntry entry;
    std::ifstream in(autostart_path(name));
    if (!in) return entry;
    entry.exists = true;
    std::string line;
    while (std::getline(in, line)) {
        // Only lines starting with "Exec=" are read; words are split on whitespace regardless of
        // quoting, and the switches match in any case and at any position.
        if (line.rfind("Exec=", 0) != 0) continue;
        std::istringstream words(line.substr(5));
        std::string word;
        while (words >> word) {
            if (strcasecmp(word.c_str(), "--tray") == 0) entry.tray = true;
            if (strcasecmp(word.c_str(), "--show=minimized") == 0) entry.show = AutostartShow::Minimized;
            if (strcasecmp(word.c_str(), "--show=maximized") == 0) entry.show = AutostartShow::Maximized;
        }
    }
    return entry;
}

int write_autostart(const std::string& name, const std::string& executable, bool tray, AutostartShow show) {
    // A line break in the path would end the Exec key and begin a new line of the file, so it is
    // refused with EINVAL.
    if (executable.find_first_of("\r\n") != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    const std::string path = autostart_path(name);
    if (make_folders(xdg_config_home() + "/autostart") != 0) return -1;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return -1;
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << name << "\n"
            << "Exec=" << exec_argument(executable) << (tray ? " --tray" : "")
            << (show == AutostartShow::Minimized   ? " --show=minimized"
                : show == AutostartShow::Maximized ? " --show=maximized"
                                                   : "")
            << "\n"
            << "X-GNOME-Autostart-enabled=true\n";
        out.flush();
        // The stream is checked after the flush, so a failed write leaves no partial ".new" file
        // behind.
        if (!out) {
            std::remove(temp.c_str());
            errno = EIO;
            return -1;
        }
    }
    // The rename replaces an existing entry in one step; on failure its errno is kept across the
    // removal of the temporary file.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        std::remove(temp.c_str());
        errno = saved;
        return -1;
    }
    return 0;
}

int remove_autostart(const std::string& name) {
    // A missing entry counts as removed, so removing twice still returns 0.
    if (std::remove(autostart_path(name).c_str()) != 0 && errno != ENOENT) return -1;
    return 0;
}

} // namespace tp::platform
