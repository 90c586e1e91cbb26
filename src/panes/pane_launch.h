// Starting what a pane opens: programs and documents of the local disk, the desktop's file
// browser, a terminal in a folder. The command prompt's launcher takes these over where it
// offers more (console scripts that wait for a key). User-interface thread.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace tp::panes {

// Runs a local file with `folder` as its working folder: an executable program (ELF with the
// execute bit) directly, an executable script in a terminal, anything else with the desktop's
// default application. False with `error` set when nothing could be started.
bool run_file(const std::string& path, const std::string& folder, wxString* error);
// Opens a local folder in the desktop's file browser.
bool open_in_file_browser(const std::string& folder, wxString* error);
// Starts the desktop's terminal (x-terminal-emulator, else xterm) in `folder`, titled `title`;
// with `command` it runs that program and its arguments (never through a shell) and waits for Enter.
bool open_terminal(const std::string& folder, const wxString& title, const std::vector<std::string>& command,
                   wxString* error);

} // namespace tp::panes
