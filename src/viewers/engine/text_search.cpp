/*
 * Finds a pattern in a wide text in either direction, wrapping around when needed, and replaces
 * every hit from left to right. Matcher folds the pattern to upper case once when case is ignored.
 * It accepts a start when the characters match, no line end falls inside the hit, and, for whole
 * words, separators or the text's edges lie on both sides. find_text first searches past the
 * selection: forward from its end, or backward before its start. It then searches once from the
 * other end of the text and reports that it wrapped.
 */
#include "viewers/engine/text_search.h"

#include <cwctype>
#include <string>

namespace tp::viewers {

namespace {

wchar_t fold(wchar_t c) {
    // ASCII is folded by hand; other characters go through towupper, whose result follows the C
    // locale.
    if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 32) : c;
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

bool is_line_end(wchar_t c) { return c == '\n' || c == '\r'; }

class Matcher {
  public:
    Matcher(std::wstring_view text, std::wstring_view pattern, const FindOptions& o)
        : text_(text), options_(o) {
        pattern_.assign(pattern);
        // Folding the pattern once means at() folds only the text's characters.
        if (!o.match_case)
            for (wchar_t& c : pattern_) c = fold(c);
    }

    // A hit starting at `at`.
    bool at(size_t at) const {
        const size_t n = pattern_.size();
        if (n == 0 || at + n > text_.size()) return false;
        if (options_.match_case) {
            if (text_.compare(at, n, pattern_) != 0) return false;
        } else {
            for (size_t k = 0; k < n; ++k) {
                const wchar_t c = text_[at + k];
                // A text character already equal to the pattern character is taken without
                // folding; otherwise its folded form must match.
                if (c != pattern_[k] && fold(c) != pattern_[k]) return false;
            }
        }
        // A hit never spans a line end, so a pattern that holds CR or LF never matches.
        for (size_t k = 0; k < n; ++k)
            if (is_line_end(text_[at + k])) return false;
        if (!options_.whole_word) return true;
        // The start and end of the text count as separators.
        return (at == 0 || is_word_separator(text_[at - 1])) &&
               (at + n == text_.size() || is_word_separator(text_[at + n]));
    }

    // The first hit starting in [from, to).
    std::optional<size_t> first(size_t from, size_t to) const {
        const size_t n = pattern_.size();
        if (n == 0 || text_.size() < n) return std::nullopt;
        // Limits starts to those where the whole pattern fits: a text of 10 and a pattern of 3
        // give starts 0..7.
        to = std::min(to, text_.size() - n + 1);
        const wchar_t head = pattern_[0];
        for (size_t i = from; i < to; ++i) {
            const wchar_t c = text_[i];
            // Comparing only the first character skips most positions before the full check.
            if (c != head && (options_.match_case || fold(c) != head)) continue;
            if (at(i)) return i;
        }
        return std::nullopt;
    }

    // The last hit starting in [from, to).
    std::optional<size_t> last(size_t from, size_t to) const {
        const size_t n = pattern_.size();
        if (n == 0 || text_.size() < n) return std::nullopt;
        to = std::min(to, text_.size() - n + 1);
        // Counts down from to - 1 to from, and does nothing when to is not above from.
        for (size_t i = to; i-- > from;)
            if (at(i)) return i;
        return std::nullopt;
    }

    size_t size() const { return pattern_.size(); }

  private:
    std::wstring_view text_;
    std::wstring pattern_;
    FindOptions options_;
};

} // namespace

bool is_word_separator(wchar_t c) {
    return std::wstring_view(L",.\t: -=<>*+/\\()\"").find(c) != std::wstring_view::npos || is_line_end(c);
}

std::optional<FindResult> find_text(std::wstring_view text, std::wstring_view pattern, TextRange selection,
                                    const FindOptions& options) {
    const Matcher m(text, pattern, options);
    if (m.size() == 0) return std::nullopt;
    const size_t n = m.size();
    if (options.down) {
        const size_t start = std::min(selection.to, text.size());
        // The search begins at the selection's end, so the selected hit is not found again; the
        // second pass wraps to the part before it.
        if (auto i = m.first(start, text.size())) return FindResult{{*i, *i + n}, false};
        if (auto i = m.first(0, start)) return FindResult{{*i, *i + n}, true};
    } else {
        const size_t start = std::min(selection.from, text.size());
        // Upwards a hit has to end before the start.
        if (start >= n)
            if (auto i = m.last(0, start - n + 1)) return FindResult{{*i, *i + n}, false};
        // With start 10 and n 3, the first pass takes starts 0..7, which end by 10; the wrapped
        // pass takes starts from 8 to the end of the text.
        if (auto i = m.last(start > n ? start - n + 1 : 0, text.size())) return FindResult{{*i, *i + n}, true};
    }
    return std::nullopt;
}

ReplaceAllResult replace_all(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement,
                             const FindOptions& options) {
    ReplaceAllResult out;
    const Matcher m(text, pattern, options);
    const size_t n = m.size();
    size_t done = 0;
    if (n != 0) {
        // Each search resumes after the previous hit, so hits never overlap: "aaa" with the
        // pattern "aa" is replaced once.
        while (auto i = m.first(done, text.size())) {
            // Reserves only once there is a first hit.
            if (out.count == 0) out.text.reserve(text.size());
            out.text.append(text.substr(done, *i - done));
            out.text.append(replacement);
            done = *i + n;
            ++out.count;
        }
    }
    // Appends what follows the last hit, or the whole text when there were no hits or the pattern
    // was empty.
    out.text.append(text.substr(done));
    return out;
}

} // namespace tp::viewers
