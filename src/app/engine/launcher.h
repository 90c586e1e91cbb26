// CLauncher: the one way the program starts programs, documents and console commands: the prompt,
// the panes' open commands, the user menu and the external tools all go through it.
//
// The program named by a request is found like this: a web text ("www.", "http:", ...) is an
// address; a name with a slash is a path (relative ones count from the request's folder); a bare
// name is looked up along the executable search path, then in the request's folder. What it is
// decides how it starts (platform/program_kind.h):
//   - a program (ELF) starts directly with the arguments as its own words, in the request's folder;
//   - a console program (an executable script) runs through a generated script
//     (app/launcher_script.h) in the desktop's terminal ("x-terminal-emulator", else "xterm");
//   - anything else is a document: the desktop's default application opens it, started in the
//     document's own folder (for an address, the first folder of the pane pair).
// Arguments are cut into words by the prompt's quoting rules (app/prompt_words.h); no shell ever
// sees them. User-interface thread (the script counter is process-wide and atomic).
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

#include "engine/options.h"

namespace tp::engine {

struct LaunchRequest {
    wxString program;   // a path, a name on the search path, a document or an address (unquoted)
    wxString arguments; // argument text
    wxString folder;    // the working folder; empty: the process's current folder (the windows
                        // fill in the active pane's, panes/launcher_shell.h: start_folder)
    std::vector<wxString> folders; // the pane pair's folders on the local disk, other pane first
};

enum class LaunchStatus {
    Started,
    Failed,        // nothing started (errno says why)
    NoApplication, // a document that no default application opened: offer the application chooser
};

struct LaunchOutcome {
    LaunchStatus status = LaunchStatus::Failed;
    std::string document; // the document's path with NoApplication
    bool started() const { return status == LaunchStatus::Started; }
};

class CLauncher {
  public:
    // `spawn_folder`: where console scripts are written (created on demand).
    explicit CLauncher(std::string spawn_folder) : spawn_folder_(std::move(spawn_folder)) {}

    LaunchOutcome launch(const LaunchRequest& request) const;

  private:
    LaunchOutcome run_console(const std::string& program, const std::vector<std::string>& words,
                              const LaunchRequest& request, const std::string& folder) const;

    std::string spawn_folder_;
};

// Run tool: the request that starts an external tool's program with its parameter template filled
// (tool_arguments), in the folder programs start in (no folder of its own).
LaunchRequest tool_request(const ToolOption& tool, const wxString& first, const wxString& second);

// The parameter template of an external tool with every "%1" replaced by the first file and every
// "%2" by the second, each inside double quotes; an empty file name replaces its placeholder by
// nothing.
wxString tool_arguments(const wxString& parm, const wxString& first, const wxString& second);

// The address the desktop opens for a web text: "www." gains "http://", "ftp." gains "ftp://";
// other texts stay as they are.
wxString url_target(const wxString& text);

// The terminal that runs console scripts: "x-terminal-emulator", else "xterm", looked up along the
// search path; empty when there is neither.
std::string terminal_program();

} // namespace tp::engine
