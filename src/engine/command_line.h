// The program's command line: its description for wxCmdLineParser and the record of what was
// given. Every entry is optional.
#pragma once

#include <wx/cmdline.h>
#include <wx/string.h>

#include <vector>

namespace tp::engine {

struct CommandLine {
    // The nine flags in description order: set when the switch or option was given.
    bool mdi = false, sdi = false, aui = false, tray = false, run = false, debug = false, lang = false,
         langdialog = false, xlate = false;
    wxString language;  // the "lang" value (a language name or code), empty when not given
    wxString translate; // the "xlate" word
    wxString tool;      // the "run" tool name
    wxString show;      // the "show" state: "minimized", "maximized" (any case), else normal
    std::vector<wxString> files;
};

// Adds the description (switches mdi, sdi, aui, tray, debug, langdialog; options run, lang, xlate,
// show;
// any number of file names) to `parser`.
void describe_command_line(wxCmdLineParser& parser);

// Reads a parsed command line into the record.
CommandLine evaluate_command_line(const wxCmdLineParser& parser);

// The usage text of the description for a program called `program`, followed by what the files and
// options do.
wxString command_line_usage(const wxString& program);

} // namespace tp::engine
