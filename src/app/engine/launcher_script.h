// The shell script through which the launcher runs a console program in a terminal: it enters the
// pane pair's folders (the other pane's first, the active pane's last, so that the shell's "cd -"
// leads to the other pane), runs the program, and waits for a key so that the output stays on the
// screen. Every folder and every word of the command is quoted for the shell: no name or typed text
// can make the script do anything but enter those folders and run that one program.
#pragma once

#include <string>
#include <vector>

namespace tp::engine {

// `text` as one word of the POSIX shell: inside single quotes, a single quote written '\''.
std::string shell_quote(const std::string& text);

// The script text. `folders` in order, empty ones and network paths ("//server/...", which no
// shell can enter) left out; `argv` is the program followed by its arguments.
std::string console_script(const std::vector<std::string>& folders, const std::vector<std::string>& argv);

// Writes `text` as a new executable script "%08d.sh" in `spawn_folder` (made a private folder
// first), numbered by a process-wide counter that moves past names that exist already. The file
// is created exclusively, so an existing file or link is never written through. Returns its path,
// or "" (errno) when it could not be written.
std::string write_console_script(const std::string& spawn_folder, const std::string& text);

} // namespace tp::engine
