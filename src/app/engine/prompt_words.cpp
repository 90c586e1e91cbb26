/*
 * Implements the quoting rules through one scanner, scan, a three-state walk over plain text,
 * double quotes and single quotes that reports literal characters and unquoted blanks to
 * callbacks. split_words, unquote and first_blank differ only in what those callbacks do. quoted
 * and its public wrappers write text back in a form the scanner reads as one word.
 */
#include "app/engine/prompt_words.h"

namespace tp::engine {

namespace {

bool is_blank(wxUniChar c) { return c == ' ' || c == '\t'; }

// Walks `text` with the quoting rules: `on_char` receives each literal character (and a NUL for
// each opening quote), `on_blank` each unquoted blank with its position and may answer false to
// stop the walk.
template <class OnChar, class OnBlank> void scan(const wxString& text, OnChar on_char, OnBlank on_blank) {
    // An unclosed quote just runs to the end of the text, with everything after it literal.
    enum { Plain, Double, Single } state = Plain;
    size_t pos = 0;
    // pos counts characters of the original text; an escape advances it twice to stay in step with
    // the iterator.
    for (auto it = text.begin(); it != text.end(); ++it, ++pos) {
        const wxUniChar c = *it;
        switch (state) {
        case Plain:
            if (c == '"') {
                state = Double;
                // The NUL tells split_words a word has begun, so a pair of quotes with nothing
                // between them still makes an empty word.
                on_char(wxUniChar(0));
            } else if (c == '\'') {
                state = Single;
                on_char(wxUniChar(0));
            } else if (c == '\\' && it + 1 != text.end()) {
                on_char(*++it);
                ++pos;
            } else if (is_blank(c)) {
                if (!on_blank(c, pos)) return;
            } else {
                on_char(c);
            }
            break;
        case Double:
            if (c == '"') state = Plain;
            else if (c == '\\' && it + 1 != text.end() && (*(it + 1) == '"' || *(it + 1) == '\\')) {
                on_char(*++it);
                ++pos;
            } else on_char(c);
            break;
        case Single:
            if (c == '\'') state = Plain;
            else on_char(c);
            break;
        }
    }
}

wxString quoted(const wxString& text) {
    wxString out = "\"";
    for (wxUniChar c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::vector<wxString> split_words(const wxString& text) {
    std::vector<wxString> words;
    wxString word;
    bool in_word = false;
    // A NUL marks an opening quote: it starts a word (possibly empty) without adding a character.
    scan(
        text,
        [&](wxUniChar c) {
            in_word = true;
            // Example: a "" 'b c' gives the three words "a", "" and "b c".
            if (c != wxUniChar(0)) word += c;
        },
        [&](wxUniChar, size_t) {
            // Runs of blanks close a word only once, because in_word is already false after the
            // first.
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            return true;
        });
    if (in_word) words.push_back(word);
    return words;
}

wxString unquote(const wxString& text) {
    wxString out;
    scan(
        text,
        [&](wxUniChar c) {
            if (c != wxUniChar(0)) out += c;
        },
        [&](wxUniChar c, size_t) {
            // Unquoted blanks are kept, so "my dir"/x y becomes my dir/x y.
            out += c;
            return true;
        });
    return out;
}

size_t first_blank(const wxString& text) {
    size_t found = wxString::npos;
    scan(
        text, [](wxUniChar) {},
        [&](wxUniChar, size_t pos) {
            found = pos;
            // Returning false stops the scan at the first unquoted blank; the position is counted
            // in characters.
            return false;
        });
    return found;
}

wxString quote_word(const wxString& text) {
    for (wxUniChar c : text) {
        // One blank, quote or backslash is enough to quote the whole text; "a b" becomes "a b"
        // inside double quotes.
        if (is_blank(c) || c == '"' || c == '\'' || c == '\\') return quoted(text);
    }
    return text;
}

// Unlike quote_word, an empty text still becomes a pair of double quotes.
wxString quote_always(const wxString& text) { return quoted(text); }

} // namespace tp::engine
