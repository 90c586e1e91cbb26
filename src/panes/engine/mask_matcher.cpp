/*
 * Matches a file name against a selection mask. Both texts are first decoded to case-folded code
 * points. One left-to-right scan then compares them, and a helper handles bracketed sets.
 * mask_match runs the scan a second time with a '.' appended when the name has none, so masks that
 * end in a dot can reach names without a dot.
 */
#include "panes/engine/mask_matcher.h"

#include <string>
#include <vector>

#include "panes/engine/sort_order.h"
#include "platform/codepage.h"

namespace tp::panes {

namespace {

// next_code_point advances i itself, so the loop has no increment. Each code point passes through
// fold before it is stored, and that is where case stops mattering.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();)
        out.push_back(fold(platform::next_code_point(s, i)));
    return out;
}

bool is_escape(char32_t c) {
    return c == '\\' || c == '/';
}

// Matches the set that begins at mask[m] ('['); on success `end` is the index after its ']'.
// A set without a closing ']' is taken as a literal '['.
bool match_set(const std::u32string& mask, size_t m, char32_t c, size_t* end) {
    size_t i = m + 1;
    bool negate = false;
    if (i < mask.size() && (mask[i] == '!' || mask[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    // The first character of the set is taken even when it is ']', so "[]a]" is a set of ']' and
    // 'a'.
    while (i < mask.size() && (mask[i] != ']' || first)) {
        first = false;
        char32_t lo = mask[i];
        if (is_escape(lo) && i + 1 < mask.size()) lo = mask[++i];
        char32_t hi = lo;
        // A '-' just before ']' starts no range, so "[a-]" holds 'a' and '-'.
        if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
            i += 2;
            hi = mask[i];
            if (is_escape(hi) && i + 1 < mask.size()) hi = mask[++i];
        }
        if (lo <= c && c <= hi) found = true;
        ++i;
    }
    if (i >= mask.size()) {
        *end = m + 1;
        return c == '[';
    }
    *end = i + 1;
    return found != negate;
}

// Iterative matching with one backtrack point for the last '*' (linear in practice, never
// exponential).
bool match(const std::u32string& mask, const std::u32string& name) {
    size_t m = 0, n = 0;
    size_t star_m = std::u32string::npos, star_n = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star_m = ++m;
            star_n = n;
            continue;
        }
        if (m < mask.size()) {
            size_t next = m + 1;
            bool ok = false;
            if (mask[m] == '?') {
                ok = true;
            } else if (mask[m] == '[') {
                ok = match_set(mask, m, name[n], &next);
            } else if (is_escape(mask[m]) && m + 1 < mask.size()) {
                ok = mask[m + 1] == name[n];
                next = m + 2;
            } else {
                ok = mask[m] == name[n];
            }
            if (ok) {
                m = next;
                ++n;
                continue;
            }
        }
        // On a mismatch the last '*' swallows one more name character and the scan resumes just
        // after it. For example, "*b" against "abb" first ends the mask at the middle 'b',
        // backtracks, and then succeeds on the last 'b'.
        if (star_m == std::u32string::npos) return false;
        m = star_m;
        n = ++star_n;
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool mask_match(std::string_view mask, std::string_view name) {
    const std::u32string m = decode(mask);
    std::u32string n = decode(name);
    if (match(m, n)) return true;
    if (n.find(U'.') != std::u32string::npos) return false;
    n.push_back(U'.');
    return match(m, n);
}

} // namespace tp::panes
