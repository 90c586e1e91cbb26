/*
 * Converts between file bytes and the viewer's text. Windows-1252 is handled one byte at a time
 * through a 32-entry table for 0x80..0x9F, and there is a UTF-8 validator. decode_text tries
 * UTF-16LE, then UTF-8, then Windows-1252, and replaces each NUL as it goes. encode_text tries
 * Windows-1252 only for a text read that way and falls back to UTF-8 as soon as any character has
 * no byte. Decoding builds a std::wstring and turns it into a wxString once, at the end.
 */
#include "viewers/engine/text_codec.h"

namespace tp::viewers {

namespace {

// 0x80..0x9F of Windows-1252; the unassigned bytes keep their own code point.
constexpr wchar_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes c as 1 to 4 bytes chosen by its range: U+00E9 is below 0x800 and gives 0xC0 | 3 = C3,
// then 0x80 | 0x29 = A9.
void append_utf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text's characters as code points (wxString holds UTF-32 here, but stay honest about it).
template <typename F> void for_each_code_point(const wxString& text, F f) {
    for (wxString::const_iterator i = text.begin(); i != text.end(); ++i) f(static_cast<unsigned>((*i).GetValue()));
}

} // namespace

wchar_t windows1252_char(unsigned char byte) {
    // Only 0x80..0x9F go through the table; every other byte maps to the code point of the same
    // value.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<wchar_t>(byte);
}

int windows1252_byte(wchar_t c) {
    // Any code point from 0x80 to 0x9F, or above 0xFF, is looked up by a linear search of the 32
    // entries; one not found has no byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

bool has_utf16_mark(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

bool is_valid_utf8(const char* data, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        // Plain ASCII eight bytes at a time: most text is.
        while (i + 8 <= size) {
            uint64_t word;
            __builtin_memcpy(&word, p + i, 8);
            // A byte with its top bit set ends the eight-byte run; the byte-by-byte check below
            // continues from i.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= size) break;
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned min;
        unsigned cp;
        // The lead byte sets the number of continuation bytes and the smallest code point that
        // length may carry, so overlong forms fail below. Stray continuation bytes and leads from
        // F8 up are rejected.
        if ((c & 0xE0) == 0xC0) n = 1, min = 0x80, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) n = 2, min = 0x800, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) n = 3, min = 0x10000, cp = c & 0x07;
        else return false;
        for (size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the data is invalid.
            if (i + k >= size || (p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Example: C0 80 decodes to 0, which is below the minimum 0x80, so it fails. ED A0 80
        // decodes to 0xD800, a surrogate, and fails too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

DecodedText decode_text(const std::string& bytes, bool utf16) {
    DecodedText out;
    std::wstring text;
    // UTF-16 is used only when it is asked for and the mark is present. Otherwise the mark bytes
    // go through the UTF-8 test like any other bytes.
    if (utf16 && has_utf16_mark(bytes)) {
        out.encoding = TextEncoding::Utf16le;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t n = bytes.size();
        // n is at least 2 here, so n - 2 cannot wrap.
        text.reserve((n - 2) / 2);
        size_t i = 2;
        // Starts past the mark and runs while a whole 16-bit unit remains.
        for (; i + 1 < n; i += 2) {
            unsigned unit = p[i] | (p[i + 1] << 8);
            // A high surrogate is joined only when a whole next unit exists and is a low
            // surrogate. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < n) {
                const unsigned next = p[i + 2] | (p[i + 3] << 8);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    // Together with the loop's own step, this passes both units.
                    i += 2;
                    continue;
                }
            }
            // A surrogate left unpaired becomes U+FFFD.
            if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
            if (unit == 0) {
                unit = kNulShown;
                out.has_nul = true;
            }
            text += static_cast<wchar_t>(unit);
        }
        // i < n only when a single odd byte is left after the last whole unit.
        if (i < n) text += static_cast<wchar_t>(0xFFFD);
    } else if (is_valid_utf8(bytes.data(), bytes.size())) {
        // Validated above: the sequences are whole and minimal.
        out.encoding = TextEncoding::Utf8;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t n = bytes.size();
        // Sized for the worst case of one character per byte, then cut down to the count actually
        // written.
        text.resize(n);
        size_t o = 0;
        for (size_t i = 0; i < n;) {
            unsigned c = p[i];
            if (c < 0x80) {
                if (c == 0) {
                    c = kNulShown;
                    out.has_nul = true;
                }
                ++i;
            } else if (c < 0xE0) {
                // There are no bounds checks: validation has already ensured that every
                // continuation byte is present.
                c = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
                i += 2;
            } else if (c < 0xF0) {
                c = (c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
                i += 3;
            } else {
                c = (c & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
                i += 4;
            }
            text[o++] = static_cast<wchar_t>(c);
        }
        text.resize(o);
    } else {
        out.encoding = TextEncoding::Windows1252;
        text.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The NUL is replaced after mapping, as in the other two branches, and has_nul is set.
            wchar_t c = windows1252_char(static_cast<unsigned char>(bytes[i]));
            if (c == 0) {
                c = kNulShown;
                out.has_nul = true;
            }
            text[i] = c;
        }
    }
    out.text = wxString(text);
    return out;
}

EncodedText encode_text(const wxString& text, TextEncoding read_as) {
    EncodedText out;
    // Windows-1252 is tried only for a text read that way; texts read as UTF-16 or UTF-8 are
    // written as UTF-8.
    if (read_as == TextEncoding::Windows1252) {
        out.encoding = TextEncoding::Windows1252;
        out.bytes.reserve(text.length());
        bool fits = true;
        for_each_code_point(text, [&](unsigned c) {
            // A code point above 0xFFFF has no byte, and it is rejected before the narrowing cast.
            const int b = c > 0xFFFF ? -1 : windows1252_byte(static_cast<wchar_t>(c));
            // After the first character that does not fit, nothing more is appended, and the
            // partial bytes are cleared below.
            if (b < 0) fits = false;
            else if (fits) out.bytes += static_cast<char>(b);
        });
        if (fits) return out;
        out.bytes.clear();
    }
    out.encoding = TextEncoding::Utf8;
    // The reserve is a lower bound: each character outside ASCII takes 2 to 4 bytes.
    out.bytes.reserve(text.length());
    for_each_code_point(text, [&](unsigned c) { append_utf8(out.bytes, c); });
    return out;
}

} // namespace tp::viewers
