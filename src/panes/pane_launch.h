// The desktop's file browser and a terminal in a folder, for the pane's own commands. Files and
// folders a pane opens start through the program's launcher (panes/launcher_shell.h).
// User-interface thread.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace tp::panes {

// Opens a local folder in the desktop's file browser.
bool open_in_file_browser(const std::string& folder, wxString* error);
// Starts the desktop's terminal (x-terminal-emulator, else xterm) in `folder`, titled `title`;
// with `command` it runs that program and its arguments (never through a shell) and waits for Enter.
bool open_terminal(const std::string& folder, const wxString& title, const std::vector<std::string>& command,
                   wxString* error);

} // namespace tp::panes
