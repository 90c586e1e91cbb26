// Search and replace in the text viewer's text, with the find dialog's options (direction, match
// case, whole word). A hit never spans a line end. Without match case both sides are compared
// upper-cased; with whole word a hit counts only when the characters around it are separators
// (is_word_separator) or line ends or the ends of the text.
//
// find_text searches from the selection: downwards from its end, upwards from its start; when
// nothing is found it wraps once, searching from the other end of the text back to where it
// started. replace_all replaces the occurrences present in the text before it starts, once each
// (a replacement that contains the pattern is never searched again), in one pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tp::viewers {

struct FindOptions {
    bool down = true;
    bool match_case = false;
    bool whole_word = false;
};

struct TextRange {
    size_t from = 0, to = 0;
    bool operator==(const TextRange&) const = default;
};

// ",.\t: -=<>*+/\\()\"" and the line ends.
bool is_word_separator(wchar_t c);

struct FindResult {
    TextRange hit;
    bool wrapped = false;
};
std::optional<FindResult> find_text(std::wstring_view text, std::wstring_view pattern, TextRange selection,
                                    const FindOptions& options);

struct ReplaceAllResult {
    std::wstring text;
    size_t count = 0;
};
ReplaceAllResult replace_all(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement,
                             const FindOptions& options);

} // namespace tp::viewers
