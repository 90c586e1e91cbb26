/*
 * Formats and parses the hex viewer's text. format_hex_line writes one line into the caller's
 * buffer, and hex_line and HexLines build their lines through it. hex_line_count and hex_columns
 * size the view from the file length, using the same offset-digit rule. hex_address_text and
 * parse_hex_address serve the Go to question.
 */
#include "viewers/engine/hex_line.h"

#include <cstdio>

namespace tp::viewers {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Where byte i's digits start and where its character goes, from the start of the byte columns.
constexpr size_t byte_column(size_t i) {
    // Three columns per byte, plus one blank after the first eight bytes: byte 0 starts at 0, byte
    // 7 at 21, byte 8 at 25 and byte 15 at 46.
    return i * 3 + (i >= 8 ? 1 : 0);
}
// byte_column(16) is 49, so the characters start at column 50 of the byte area.
constexpr size_t kCharsStart = byte_column(kHexBytesPerLine) + 1; // after the last group's blank, one blank

char shown(unsigned char b) {
    return b < 0x20 || b >= 0x80 ? '.' : static_cast<char>(b);
}

} // namespace

size_t format_hex_line(uint64_t offset, const unsigned char* bytes, size_t n, char* out) {
    if (n == 0) return 0;
    if (n > kHexBytesPerLine) n = kHexBytesPerLine;
    size_t digits = 8;
    // Adds a digit while the offset still has bits above those shown, so 0x100000000 gets nine
    // digits. The cap of 16 keeps the shift below 64.
    while (digits < 16 && (offset >> (4 * digits)) != 0)
        ++digits;
    char* p = out;
    for (size_t d = digits; d-- > 0;)
        *p++ = kDigits[(offset >> (4 * d)) & 15];
    *p++ = ' ';
    *p++ = ' ';
    char* cols = p;
    // The byte columns are blank where nothing was read; the digits go over them.
    for (size_t i = 0; i < kCharsStart; ++i)
        cols[i] = ' ';
    for (size_t i = 0; i < n; ++i) {
        char* at = cols + byte_column(i);
        at[0] = kDigits[bytes[i] >> 4];
        at[1] = kDigits[bytes[i] & 15];
    }
    // Jumps to the fixed character column whatever n is, so a short line's characters start where
    // a full line's do.
    p = cols + kCharsStart;
    for (size_t i = 0; i < n; ++i) {
        if (i == 8) *p++ = ' ';
        *p++ = shown(bytes[i]);
    }
    return static_cast<size_t>(p - out);
}

std::string hex_line(uint64_t offset, const unsigned char* bytes, size_t n) {
    char buf[kHexLineMax];
    return std::string(buf, format_hex_line(offset, bytes, n, buf));
}

uint64_t hex_line_count(uint64_t length) {
    return length / kHexBytesPerLine + (length % kHexBytesPerLine ? 1 : 0);
}

size_t hex_columns(uint64_t length) {
    const uint64_t lines = hex_line_count(length);
    // The last line's offset decides the digit count. A file of 0x100000001 bytes has its last
    // line at 0x100000000, which needs nine digits, so the width is 78.
    const uint64_t last = lines ? (lines - 1) * kHexBytesPerLine : 0;
    size_t digits = 8;
    while (digits < 16 && (last >> (4 * digits)) != 0)
        ++digits;
    return kHexLineColumns + digits - 8;
}

std::string hex_address_text(uint64_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(offset));
    return buf;
}

bool parse_hex_address(std::string_view text, uint64_t* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // The prefix is dropped only when something follows it, so a lone "0x" fails on the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // At most sixteen digits fit in 64 bits, so the shifts below never overflow.
    if (text.empty() || text.size() > 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        value = value << 4 | static_cast<uint64_t>(v);
    }
    *out = value;
    return true;
}

} // namespace tp::viewers
