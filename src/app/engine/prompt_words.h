// How typed command text is cut into words and how names are written into it, for the prompt,
// the launcher, the user menu and the external tools.
//
// The rules are the shell's quoting without any expansion: blanks (space, tab) separate words;
// inside double quotes a backslash escapes a double quote or a backslash and blanks are part of
// the word; inside single quotes every character is literal; outside quotes a backslash makes the
// next character literal. Nothing else is special: "$", "*", "~", ";" and "`" stay as they are, so
// no text can run anything beyond the one program it names.
#pragma once

#include <wx/string.h>

#include <vector>

namespace tp::engine {

// The position of the first blank of `text` outside quotes (the end of its first word), or
// wxString::npos.
size_t first_blank(const wxString& text);

// The words of `text` (quotes removed). An empty pair of quotes is an empty word.
std::vector<wxString> split_words(const wxString& text);

// `text` with its quotes and escapes removed, blanks kept as they are (a program name or a path
// that may hold blanks without quotes).
wxString unquote(const wxString& text);

// `text` as one word: as it is when it holds no blank, quote or backslash (an empty text stays
// empty), else inside double quotes with double quotes and backslashes escaped: the usual
// "\"%s\"" form for a name with a blank.
wxString quote_word(const wxString& text);

// `text` inside double quotes always (with the same escapes), for the tools' "%1" and "%2".
wxString quote_always(const wxString& text);

} // namespace tp::engine
