/*
 * Describes the program's switches, options and file parameters to a wxCmdLineParser, reads a
 * parsed line back into a CommandLine record, and builds the usage text. describe_command_line
 * must run on a parser before it parses. evaluate_command_line then reads the same names, so an
 * entry added to one function must also be read in the other. command_line_usage builds its own
 * parser from only the program name, so it needs no real arguments.
 */
#include "engine/command_line.h"

#include <string>

namespace tp::engine {

void describe_command_line(wxCmdLineParser& parser) {
    parser.AddSwitch("m", "mdi", "MDI");
    parser.AddSwitch("s", "sdi", "SDI");
    parser.AddSwitch("a", "aui", "AUI");
    parser.AddSwitch("tray", "tray", "To tray");
    parser.AddOption("run", "run", "Run");
    parser.AddSwitch("debug", "debug", "Debug");
    parser.AddOption("l", "lang", "Specify language");
    parser.AddLongSwitch("langdialog", "Language dialog");
    parser.AddOption("x", "xlate", "Translate word");
    parser.AddLongOption("show", "Show state (minimized, maximized)");
    // Optional and repeatable, so zero or more file names may follow the options; they reach
    // CommandLine::files in the order given.
    parser.AddParam("Input filename(s)", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

CommandLine evaluate_command_line(const wxCmdLineParser& parser) {
    CommandLine c;
    c.mdi = parser.Found("mdi");
    c.sdi = parser.Found("sdi");
    c.aui = parser.Found("aui");
    c.tray = parser.Found("tray");
    // The value form of Found both reports presence and stores the option's value, so tool stays
    // empty when --run is absent.
    c.run = parser.Found("run", &c.tool);
    c.debug = parser.Found("debug");
    c.lang = parser.Found("lang", &c.language);
    c.langdialog = parser.Found("langdialog");
    c.xlate = parser.Found("xlate", &c.translate);
    // Only the value is kept; there is no flag for --show, and an absent --show leaves show empty.
    parser.Found("show", &c.show);
    for (size_t i = 0; i < parser.GetParamCount(); ++i) c.files.push_back(parser.GetParam(i));
    return c;
}

wxString command_line_usage(const wxString& program) {
    const std::string name = program.utf8_string();
    // A one-element argument vector (the program name plus the terminating null) gives the parser
    // a name for the usage line and nothing to parse.
    char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
    wxCmdLineParser parser(1, argv);
    describe_command_line(parser);
    // What the short descriptions stand for (this text is also the source of the manual page).
    parser.AddUsageText(
        "\n"
        "Each input file name, a path or a file:// address, opens in the active pane: a folder, an\n"
        "archive or a disk image as a folder, any other file in its folder with the cursor on it.\n"
        "\n"
        "--mdi (the default) opens the multiple-document window, which holds pane windows and\n"
        "viewers; --sdi a single window with one pair of panes; --tray starts with the icon in the\n"
        "desktop's tray instead of the window. --run runs a tool of the tool library by name.\n"
        "--lang chooses the language of the texts (a code such as \"de\"), --langdialog asks for it,\n"
        "--xlate shows the translation of a word. --show=minimized or --show=maximized opens the\n"
        "window in that state (the desktop's start-up entry uses it).");
    return parser.GetUsageString();
}

} // namespace tp::engine
