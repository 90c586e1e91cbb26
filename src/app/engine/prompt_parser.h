// The prompt's command language: the built-in commands, cd's folder rule, locations written with a
// colon, the split of a typed program from its arguments, and inserting a name into the typed text.
// Pure text rules; the prompt (CPrompt) carries them out.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

namespace tp::engine {

enum class PromptBuiltin { None, ChDir, MkDir, Label, ClrScr, Exit };

struct PromptCommand {
    wxString text;                               // the typed text, trimmed
    PromptBuiltin builtin = PromptBuiltin::None; // the built-in command the first word names
    wxString argument;                           // a built-in's argument, quotes removed
};

// Trims the text and splits off its first word, which ends at the first backslash, slash, blank
// or full stop ("cd.." is cd with ".."). A first word among "chdir", "cd", "mkdir", "md",
// "label", "clrscr" and "exit" (any case) makes a built-in whose argument is the rest after
// leading blanks, unquoted; any other text is no built-in.
PromptCommand parse_prompt(const wxString& typed);

// The folder `cd argument` leads to from `folder`: an absolute argument (beginning with '/', or
// "//" for a network path) replaces the folder, "~" and "~/..." start at `home`, anything else is
// joined to the folder; "." and ".." are folded by name (".." at the root stays there). Empty for
// an empty argument.
wxString resolve_cd(const wxString& folder, const wxString& argument, const wxString& home);

// Resolves a location written "NAME:rest": `base_of` gives the folder NAME stands for (the
// prompt asks the environment, then the favourites' aliases) or nothing; the rest, with leading
// slashes and backslashes skipped, is appended to it with a separator. Nothing when the text has
// no colon, NAME is empty or stands for nothing.
std::optional<wxString> resolve_location(const wxString& text,
                                         const std::function<std::optional<wxString>(const wxString&)>& base_of);

// True when the text begins with one of the web prefixes "file:", "ftp:", "http:", "https:",
// "ftp." or "www." (any case): such a text is opened as a whole.
bool is_url_text(const wxString& text);

struct ProgramText {
    wxString program;   // unquoted
    wxString arguments; // as typed
};

// A typed program: a URL text is the program as a whole with no arguments; any other text is
// split at its first blank outside quotes.
ProgramText split_program(const wxString& text);

struct InsertResult {
    wxString text;
    long caret = 0;
};

// Inserts `insert` into `text` at `caret` (clamped to the text): a blank goes before it when the
// character before the caret is not a blank, and after it when the character at the caret is not
// a blank or the caret is at the end. The caret ends behind the inserted text itself.
InsertResult insert_text(const wxString& text, long caret, const wxString& insert);

} // namespace tp::engine
