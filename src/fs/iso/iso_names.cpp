/*
 * Builds the names an ISO 9660 image writer needs for one folder's entries: the order they are
 * listed in, 8.3-style ISO identifiers, Joliet names of at most kJolietMaxUnits UTF-16 units, and
 * TRANS.TBL lines. Identifiers and Joliet names are first made one entry at a time, then passed as
 * a whole folder to iso_make_unique or joliet_make_unique, which rename clashing entries in place.
 * Every function is pure; case folding touches ASCII letters only, so other UTF-8 bytes pass
 * through unchanged.
 */
#include "fs/iso/iso_names.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "fs/iso/iso_format.h"
#include "platform/codepage.h"

namespace tp::fs::iso {

namespace {

// Only 'A' to 'Z' change, so the bytes of multi-byte UTF-8 sequences are never altered.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper-cased key used in iso_make_unique, so "a.txt;1" and "A.TXT;1" count as the same
// identifier.
std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// The first `count` code points of a UTF-8 text.
std::string_view first_chars(std::string_view s, size_t count) {
    size_t pos = 0;
    // Stops early when the text runs out, so a text shorter than `count` code points comes back
    // whole.
    for (size_t i = 0; i < count && pos < s.size(); ++i) platform::next_code_point(s, pos);
    return s.substr(0, pos);
}

bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}

// Cuts a base to at most `units` UTF-16 units without splitting a surrogate pair.
std::u16string cut_units(std::u16string_view base, size_t units) {
    if (base.size() <= units) return std::u16string(base);
    // Dropping a trailing high surrogate keeps whole pairs: cutting "ab" plus a pair to 3 units
    // gives "ab", not "ab" plus half a pair.
    if (units > 0 && is_high_surrogate(base[units - 1])) --units;
    return std::u16string(base.substr(0, units));
}

// Where the kept extension of a long Joliet name begins, or npos when the whole name is the base.
size_t joliet_extension_start(std::u16string_view units) {
    size_t dot = units.rfind(u'.');
    // A leading dot (".profile") or an extension of more than 16 units, dot included, makes the
    // whole name the base; "x.txt" gives 1.
    if (dot == std::u16string_view::npos || dot == 0 || units.size() - dot > 16) return std::u16string_view::npos;
    return dot;
}

} // namespace

bool iso_name_less(std::string_view a, std::string_view b) {
    // '_' names go after all others: with only `a` starting with '_', bu is false, so a is not
    // less and sorts later.
    bool au = !a.empty() && a[0] == '_';
    bool bu = !b.empty() && b[0] == '_';
    if (au != bu) return bu;
    if (au) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(ascii_lower(a[i]));
        unsigned char y = static_cast<unsigned char>(ascii_lower(b[i]));
        if (x != y) return x < y;
    }
    // Equal up to the shorter length: the shorter name comes first ("ab" before "abc").
    if (a.size() != b.size()) return a.size() < b.size();
    // Names equal but for case fall back to plain byte order, which puts "B" before "b".
    return a < b;
}

std::string iso_identifier(std::string_view long_name, bool is_dir) {
    // The split is at the last dot: "a.b.c" gives base "a.b" and extension "c"; with no dot the
    // whole name is the base.
    size_t dot = long_name.rfind('.');
    std::string_view base = long_name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : long_name.substr(dot + 1);
    std::string name(first_chars(base, 8));
    // Any dots still inside the kept base become '_', so the identifier holds just one dot.
    std::replace(name.begin(), name.end(), '.', '_');
    ext = first_chars(ext, 3);
    // A file always gets the dot, so "README" becomes "README.;1"; a folder without extension
    // stays "README".
    if (!is_dir || !ext.empty()) {
        name += '.';
        name += ext;
    }
    if (!is_dir) name += ";1";
    // Code points are cut before the conversion to code page 437, and upper-casing and the '_'
    // substitutions follow it.
    std::string id = platform::utf8_to_cp437(name);
    for (char& c : id) {
        c = ascii_upper(c);
        if (c == ' ' || c == '-') c = '_';
    }
    // The identifier is capped at 15 bytes whatever the conversion produced.
    if (id.size() > 15) id.resize(15);
    return id;
}

void iso_make_unique(std::vector<std::string>& ids, const std::vector<std::string>& reserved) {
    std::unordered_set<std::string> originals, taken;
    // All of the folder's own identifiers go in `originals`, so a generated number never takes an
    // identifier that a later entry still holds.
    for (const auto& id : ids) originals.insert(folded(id));
    for (const auto& r : reserved) taken.insert(folded(r));
    std::unordered_map<std::string, unsigned> counters;
    for (auto& id : ids) {
        std::string key = folded(id);
        // The first holder of an identifier keeps it; only later duplicates and names in
        // `reserved` go on to be renumbered.
        if (taken.insert(key).second) continue;
        // Split into base, the rest of the name up to the version, and the version.
        std::string_view whole(id);
        std::string_view version;
        // The version is kept apart so the digits land in the base and ";1" stays at the end.
        if (whole.size() >= 2 && whole.substr(whole.size() - 2) == ";1") {
            version = whole.substr(whole.size() - 2);
            whole.remove_suffix(2);
        }
        size_t dot = whole.find('.');
        std::string_view base = whole.substr(0, dot);
        std::string_view rest = dot == std::string_view::npos ? std::string_view() : whole.substr(dot);
        // The counter belongs to the folded original, so a third "REPORT_2.TXT;1" goes on from 001
        // rather than retrying 000.
        unsigned& counter = counters[key];
        std::string candidate;
        for (;;) {
            std::string digits = std::to_string(counter++);
            if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
            // At most 5 base bytes are kept: 3 digits keep 5 ("REPOR000"), 4 digits keep 4
            // ("REPO1000"), and 8 or more digits keep none.
            size_t keep = digits.size() >= 8 ? 0 : std::min(base.size(), std::min<size_t>(5, 8 - digits.size()));
            candidate = std::string(base.substr(0, keep)) + digits + std::string(rest) + std::string(version);
            std::string numbered = folded(candidate);
            // A candidate that is an original or already taken is skipped, and the counter moves
            // on.
            if (!originals.count(numbered) && taken.insert(numbered).second) break;
        }
        id = candidate;
    }
}

std::u16string joliet_name(std::string_view long_name, bool* shortened) {
    std::u16string units = utf8_to_utf16(long_name);
    *shortened = units.size() > kJolietMaxUnits;
    // Names within the limit are returned unchanged, and `shortened` stays false.
    if (!*shortened) return units;
    size_t ext = joliet_extension_start(units);
    // With no extension to keep, the name is simply cut to the limit.
    if (ext == std::u16string::npos) return cut_units(units, kJolietMaxUnits);
    std::u16string_view extension = std::u16string_view(units).substr(ext);
    // A 70-unit name ending in ".txt" keeps the extension's 4 units and cuts the base to 60,
    // giving 64.
    return cut_units(std::u16string_view(units).substr(0, ext), kJolietMaxUnits - extension.size()) +
           std::u16string(extension);
}

void joliet_make_unique(std::vector<std::u16string>& names, const std::vector<bool>& shortened) {
    std::unordered_set<std::u16string> taken;
    // Unshortened names are reserved first, so a shortened name never takes the name of an entry
    // that kept its own.
    for (size_t i = 0; i < names.size(); ++i)
        if (!shortened[i]) taken.insert(names[i]);
    for (size_t i = 0; i < names.size(); ++i) {
        if (!shortened[i]) continue;
        // The first shortened holder of a name keeps it.
        if (taken.insert(names[i]).second) continue;
        std::u16string_view name(names[i]);
        size_t ext = joliet_extension_start(name);
        std::u16string_view extension = ext == std::u16string_view::npos ? std::u16string_view() : name.substr(ext);
        std::u16string_view base = name.substr(0, name.size() - extension.size());
        for (unsigned n = 1;; ++n) {
            // The tag grows as n does ("~9" to "~10"), and the base is cut further so that the
            // total stays within kJolietMaxUnits.
            std::string tag = "~" + std::to_string(n);
            std::u16string suffix(tag.begin(), tag.end());
            std::u16string candidate =
                cut_units(base, kJolietMaxUnits - extension.size() - suffix.size()) + suffix + std::u16string(extension);
            if (taken.insert(candidate).second) {
                names[i] = candidate;
                break;
            }
        }
    }
}

std::u16string joliet_identifier(std::u16string_view name) {
    std::u16string id(name);
    // Names without ';' are written bare; "a;b" becomes "a;b;1".
    if (id.find(u';') != std::u16string::npos) id += u";1";
    return id;
}

std::string trans_tbl_line(bool is_dir, std::string_view iso_id, std::string_view long_name) {
    // Starts with 41 spaces, so columns left between the identifier and the tab stay blank.
    std::string line(41, ' ');
    line[0] = is_dir ? 'D' : 'F';
    // Bytes of the identifier past 38 are dropped, which keeps it inside columns 2 to 39.
    line.replace(2, std::min<size_t>(iso_id.size(), 38), iso_id.substr(0, 38));
    line[40] = '\t';
    line += long_name;
    line += '\n';
    return line;
}

} // namespace tp::fs::iso
