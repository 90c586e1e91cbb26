/*
 * Case folding, name comparison and sort-key ordering for pane listings. fold lowers one code
 * point with fixed rules for common ranges and uses towlower for the rest. compare_names walks two
 * names one code point at a time, optionally comparing digit runs by value, and fold_case and
 * starts_with_nocase use the same fold. sort_key gathers each item's name, extension, type and
 * number once, and compare_keys orders two keys: folders first, then the parent entry, then the
 * chosen order, with a byte comparison as the final tie-break. valid_sort_flags and choose_sort
 * keep the flags word to one order bit and one direction.
 */
#include "panes/engine/sort_order.h"

#include <cwctype>

#include "platform/codepage.h"

namespace tp::panes {

char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The common European letters by their own rules, so that the order does not depend on the
    // process's locale; everything else through the C library.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    // Upper case is even and lower case odd in this block, so setting the low bit lowers the
    // letter: 0x100 becomes 0x101, and 0x101 stays.
    if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;
    // Here upper case is odd, so only odd values move up by one: 0x139 becomes 0x13A, and 0x13A
    // stays.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // This block's lower case lies 0x50 higher: 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Compares the digit runs at a[i..] and b[j..] by value and moves both past their run.
int compare_digit_runs(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    // Leading zeros are skipped, so "007" and "7" compare equal here; compare_keys later breaks
    // such ties by bytes.
    size_t ai = i, bj = j;
    while (ai < a.size() && a[ai] == '0')
        ++ai;
    while (bj < b.size() && b[bj] == '0')
        ++bj;
    size_t ae = ai, be = bj;
    while (ae < a.size() && is_digit(a[ae]))
        ++ae;
    while (be < b.size() && is_digit(b[be]))
        ++be;
    int result = 0;
    // After the zeros, the longer run is the larger number: "12" (two digits) beats "9" (one).
    // Runs of equal length compare digit by digit.
    if (ae - ai != be - bj)
        result = ae - ai < be - bj ? -1 : 1;
    else
        result = a.substr(ai, ae - ai).compare(b.substr(bj, be - bj));
    i = ae;
    j = be;
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int compare_by_extension(const SortKey& l, const SortKey& r, bool natural) {
    if (l.ext.empty() != r.ext.empty()) return l.ext.empty() ? -1 : 1;
    if (!l.ext.empty()) {
        if (int c = compare_names(l.ext, r.ext, natural)) return c;
    }
    return compare_names(l.name, r.name, natural);
}

} // namespace

uint32_t valid_sort_flags(uint32_t flags) {
    const uint32_t order = sort_order(flags);
    const uint32_t dir = flags & kSortDirectionMask;
    const bool one_order =
        order != 0 && (order & (order - 1)) == 0 &&
        (order & (kSortNone | kSortName | kSortExt | kSortSize | kSortCreate | kSortTime | kSortType));
    // A word with two order bits, such as 0x006, or with both directions set (0x300) falls back to
    // the default.
    if (!one_order || (dir != kSortAscending && dir != kSortDescending)) return kSortDefault;
    return flags;
}

uint32_t choose_sort(uint32_t current, uint32_t request) {
    if (request & kSortDirectionMask) return request;
    const uint32_t order = sort_order(request);
    // Example: current 0x102 (name, ascending) with request 0x002 gives 0x202. The same request
    // again, from 0x202, gives 0x102.
    if (order == sort_order(current) && sort_ascending(current)) return order | kSortDescending;
    return order | kSortAscending;
}

int compare_names(std::string_view a, std::string_view b, bool natural) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // With natural set, "file9" sorts before "file10" because run 9 is shorter than run 10;
        // without it, '9' > '1' puts "file10" first.
        if (natural && is_digit(a[i]) && is_digit(b[j])) {
            if (int c = compare_digit_runs(a, i, b, j)) return c;
            continue;
        }
        const unsigned char ba = static_cast<unsigned char>(a[i]), bb = static_cast<unsigned char>(b[j]);
        char32_t ca, cb;
        // When either byte is non-ASCII, both sides are decoded and folded, so a plain letter can
        // still match a multi-byte one.
        if ((ba | bb) < 0x80) { // the common case: two ASCII characters
            ca = ba >= 'A' && ba <= 'Z' ? ba + 32 : ba;
            cb = bb >= 'A' && bb <= 'Z' ? bb + 32 : bb;
            ++i;
            ++j;
        } else {
            ca = fold(platform::next_code_point(a, i));
            cb = fold(platform::next_code_point(b, j));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter one sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string fold_case(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const size_t start = i;
        const char32_t c = platform::next_code_point(name, i);
        // A valid encoded U+FFFD takes three bytes, so a replacement produced from a single byte
        // of 0x80 or more marks a byte that is not UTF-8. That byte is copied unchanged.
        if (c == 0xFFFD && i == start + 1 && static_cast<unsigned char>(name[start]) >= 0x80) {
            out += name[start];
            continue;
        }
        platform::append_utf8(out, fold(c));
    }
    return out;
}

bool starts_with_nocase(std::string_view name, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        // When the name runs out before the prefix does, the answer is false. An empty prefix
        // matches any name.
        if (i >= name.size()) return false;
        if (fold(platform::next_code_point(name, i)) != fold(platform::next_code_point(prefix, j)))
            return false;
    }
    return true;
}

std::string_view name_extension(std::string_view name) {
    const size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives ".gz", and ".bashrc" gives the whole name.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

SortKey sort_key(const PaneItem& item, const SortOptions& opt) {
    SortKey k;
    k.name = item.name();
    k.ext = name_extension(k.name);
    k.type = item.type_text;
    k.folder = item.is_folder();
    k.parent = item.is_parent();
    switch (sort_order(opt.flags)) {
    case kSortCreate:
    case kSortTime:
        // Only folders use ctime, and only when folder_create is set. Files compare mtime under
        // both time orders.
        k.number = k.folder && opt.folder_create ? item.entry.ctime : item.entry.mtime;
        break;
    case kSortSize:
        k.number = item.entry.size;
        break;
    default:
        break;
    }
    return k;
}

int compare_keys(const SortKey& l, const SortKey& r, const SortOptions& opt) {
    // These two tests come before the direction is applied, so folders and the parent entry stay
    // on top in descending order too.
    if (l.folder != r.folder) return l.folder ? -1 : 1;
    if (l.parent != r.parent) return l.parent ? -1 : 1;
    const int s = sort_ascending(opt.flags) ? 1 : -1;
    int c = 0;
    switch (sort_order(opt.flags)) {
    case kSortCreate:
    case kSortTime:
    case kSortSize:
        c = l.number < r.number ? -1 : (l.number > r.number ? 1 : 0);
        if (c == 0) c = compare_by_extension(l, r, opt.natural);
        break;
    case kSortType:
        c = compare_names(l.type, r.type, opt.natural);
        if (c == 0) c = compare_names(l.name, r.name, opt.natural);
        break;
    case kSortName:
        c = compare_names(l.name, r.name, opt.natural);
        break;
    case kSortExt:
        c = compare_by_extension(l, r, opt.natural);
        break;
    // In reading order, every pair compares equal, and the listing keeps whatever order the
    // caller's sort leaves.
    default:
        return 0;
    }
    // Names equal but for case: the bytes decide, so that the order is the same at every sort.
    if (c == 0) {
        const int bytes = l.name.compare(r.name);
        c = bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    // The byte tie-break is multiplied by the direction too, so a descending sort reverses it as
    // well.
    return c * s;
}

int compare_items(const PaneItem& l, const PaneItem& r, const SortOptions& opt) {
    // This builds both keys on every call. Sorting many items goes through sort_key once per item
    // and then compare_keys.
    return compare_keys(sort_key(l, opt), sort_key(r, opt), opt);
}

} // namespace tp::panes
