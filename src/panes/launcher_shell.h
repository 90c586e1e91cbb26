// The launcher as the windows use it, and the shell operations of the panes: open with (the
// desktop's application chooser), running a program as administrator (pkexec), and external
// tools. (Properties is the program's own dialog, which the file operations show.)
// User-interface thread only.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "app/engine/launcher.h"

namespace tp::app {

// The folder console scripts are written to: "spawn" in the program's temporary folder.
std::string spawn_folder();

// The folder programs start in when a request names none: the active pane's folder when it lies
// on the local disk, else the home folder. The program's own working folder never follows the
// panes, so it is never the answer.
wxString start_folder();

// Where start_folder() learns the active pane's folder ("" when it is not on the local disk):
// the application sets it, since only the panes' windows know which pane is active. Without a
// source start_folder() answers the home folder.
void set_active_folder_source(std::function<wxString()> source);

// Launches with the busy cursor shown and answers the launcher's outcome; offers nothing when
// no application opened a document (the caller decides what follows). A request without a
// working folder starts in start_folder().
engine::LaunchOutcome try_launch(const engine::LaunchRequest& request);

// Launches with the busy cursor shown. A document that no default application opens gets the
// desktop's application chooser over `parent`. True when something started, or when the chooser
// was shown and the user closed it; false (errno) when nothing could start: the caller reports it.
bool launch(const engine::LaunchRequest& request, wxWindow* parent);

// Open with: the desktop's application chooser for the file `path`, then the chosen application
// on it (started in the file's folder). False when the chosen application failed to start; a
// cancelled chooser is not a failure.
bool open_with(wxWindow* parent, const wxString& path);

// Runs a program with administrator rights (pkexec), with its arguments cut into words. False
// (errno) when `program` is not a program one can run or pkexec is missing.
bool run_as_administrator(const wxString& program, const wxString& arguments, const wxString& folder);

// Runs an external tool (launcher.h: tool_request) like launch().
bool run_tool(const engine::ToolOption& tool, const wxString& first, const wxString& second, wxWindow* parent);

} // namespace tp::app
