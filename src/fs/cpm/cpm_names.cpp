/*
 * Turns the names a user types into the 8.3 upper-case CP/M form and into the eleven space-padded
 * directory bytes, turns directory bytes back into shown names, compares names and repairs unsafe
 * bytes in place. Each step that reads directory bytes masks them with 0x7F, so the read-only and
 * system flags in the top bit never change a comparison or a shown character.
 */
#include "fs/cpm/cpm_names.h"

#include <cctype>
#include <strings.h>

namespace tp::fs::cpm {

bool is_unsafe_name_char(uint8_t c) {
    // Only the 7-bit character decides, so a byte that carries an attribute bit is judged like the
    // same byte without it.
    c &= 0x7F;
    return c < 32 || c == '\\' || c == '/' || c == '?' || c == '*' || c == '_' || c == '"';
}

void repair_name(uint8_t* name11) {
    // The attribute bit of each byte is kept and only the character becomes '_', so a read-only or
    // system flag survives repair.
    for (int i = 0; i < 11; ++i)
        if (is_unsafe_name_char(name11[i])) name11[i] = uint8_t((name11[i] & kAttrBit) | '_');
}

std::string display_name(const uint8_t* name11) {
    auto part = [&](int from, int count) {
        std::string s;
        for (int i = from; i < from + count; ++i) s += char(name11[i] & 0x7F);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string name = part(0, 8) + "." + part(8, 3);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name.empty() ? "_" : name;
}

bool same_name(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 11; ++i)
        if ((a[i] & 0x7F) != (b[i] & 0x7F)) return false;
    return true;
}

std::string convert_name(std::string_view text) {
    std::string base, ext;
    bool after_dot = false;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = uint8_t(text[i]);
        if (c >= 0x80) {
            // One '-' per character: skip the continuation bytes of a UTF-8 sequence.
            while (i + 1 < text.size() && (uint8_t(text[i + 1]) & 0xC0) == 0x80) ++i;
            c = '-';
        } else if (c == '.') {
            after_dot = true;
            continue;
        } else if (c == ' ' || is_unsafe_name_char(c)) {
            c = '-';
        } else {
            c = uint8_t(std::toupper(c));
        }
        std::string& part = after_dot ? ext : base;
        // A full part drops further characters: "VERYLONGNAME.TXT" gives "VERYLONG.TXT".
        if (part.size() < (after_dot ? 3u : 8u)) part += char(c);
    }
    // A text of dots only, such as "..", leaves nothing.
    if (base.empty() && ext.empty()) return {};
    return ext.empty() ? base : base + "." + ext;
}

CpmName name_bytes(const std::string& converted) {
    CpmName n;
    n.fill(' ');
    size_t dot = converted.find('.');
    // With no dot, npos makes substr take the whole text as the base.
    std::string base = converted.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : converted.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i) n[i] = uint8_t(base[i]);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) n[8 + i] = uint8_t(ext[i]);
    return n;
}

bool is_incompatible_name(const std::string& name) {
    if (name.find('_') != std::string::npos) return true;
    // Only four or more characters can form a device name: "COM1" and "lpt2.txt" match, but
    // "COM10" does not, since its fifth character is neither the end nor a dot.
    if (name.size() < 4) return false;
    if (strncasecmp(name.c_str(), "COM", 3) != 0 && strncasecmp(name.c_str(), "LPT", 3) != 0) return false;
    return std::isdigit(uint8_t(name[3])) && (name.size() == 4 || name[4] == '.');
}

} // namespace tp::fs::cpm
