/*
 * Converts between UTF-8 and two single-byte code pages, and supplies the UTF-8 primitives the
 * conversions use. Decoding passes ASCII through unchanged, maps each byte at 0x80 and above
 * through a table and appends the result as UTF-8. Encoding walks the UTF-8 with next_code_point.
 * For each non-ASCII code point it searches the high half of the page for a byte that decodes to
 * it, so the same tables serve both directions.
 */
#include "platform/codepage.h"

#include <array>

namespace tp::platform {

namespace {

// Upper halves (0x80-0xFF) of the two code pages. 0 marks the five holes of Windows-1252,
// which decode to the C1 control of the same number, as Windows itself does.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only 0x80-0x9F need the table; bytes 0xA0-0xFF decode to the code point of the same number,
// which is why the table holds just 32 entries.
char32_t cp1252_decode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) {
        char16_t u = kCp1252High[c - 0x80];
        return u ? u : c;
    }
    return c;
}

template <typename Decode> std::string decode_all(std::string_view bytes, Decode decode) {
    std::string out;
    // The reserve covers all-ASCII input; each high byte becomes more than one UTF-8 byte, so
    // other input still grows the string.
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            append_utf8(out, decode(c));
    }
    return out;
}

template <typename Decode> std::string encode_all(std::string_view utf8, Decode decode) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = next_code_point(utf8, pos);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // A linear search of the 128 high bytes for each character; the first byte that decodes to
        // the code point wins, and when none does the character becomes '_'.
        char found = '_';
        for (int b = 0x80; b < 0x100; ++b) {
            if (decode(static_cast<unsigned char>(b)) == cp) {
                found = static_cast<char>(b);
                break;
            }
        }
        out.push_back(found);
    }
    return out;
}

} // namespace

bool is_valid_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp, min;
        // The lead byte fixes the length and the smallest code point that length may carry;
        // continuation bytes (0x80-0xBF) and 0xF8-0xFF fall to the else branch and fail.
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Example: C0 80 builds cp 0, below min 0x80, and fails as overlong; ED A0 80 builds
        // 0xD800 and fails as a surrogate; F4 90 80 80 builds 0x110000 and fails as too large.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    // Example: 0xE9 takes the two-byte branch, giving 0xC0 | (0xE9 >> 6) = 0xC3 and then 0x80 |
    // 0x29 = 0xA9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Precondition: pos < s.size(), since s[pos] is read without a check.
char32_t next_code_point(std::string_view s, size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Only the len bytes of this one sequence are validated. A truncated or malformed sequence
    // costs a single byte, so each of its continuation bytes then comes back as its own U+FFFD.
    if (len == 0 || pos + len > s.size() || !is_valid_utf8(s.substr(pos, len))) {
        ++pos;
        return 0xFFFD;
    }
    // 0x7F >> len keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

std::string cp437_to_utf8(std::string_view bytes) {
    return decode_all(bytes, [](unsigned char c) -> char32_t { return kCp437[c - 0x80]; });
}

std::string cp1252_to_utf8(std::string_view bytes) { return decode_all(bytes, cp1252_decode); }

std::string utf8_to_cp437(std::string_view utf8) {
    return encode_all(utf8, [](unsigned char c) -> char32_t { return c < 0x80 ? c : kCp437[c - 0x80]; });
}

std::string utf8_to_cp1252(std::string_view utf8) { return encode_all(utf8, cp1252_decode); }

} // namespace tp::platform
