/*
 * Encodes and decodes the fixed on-disk fields of ISO 9660 images: volume descriptors, the 17-byte
 * and 7-byte date forms, text fields in 8-bit or UCS-2 big-endian form, directory records, and El
 * Torito boot records and catalogs. Every function works only on buffers the caller passes in and
 * keeps no state. The date readers answer 0 for a malformed field, and parse_dir_record answers
 * false. The writers fill fixed-width fields in the caller's buffer, padding and cutting text to
 * fit.
 */
#include "fs/iso/iso_format.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/codepage.h"

namespace tp::fs::iso {

bool is_descriptor(const uint8_t* sector) {
    // Only the standard identifier at bytes 1 to 5 is compared; the type byte and version are not
    // checked here.
    return std::memcmp(sector + 1, "CD001", 5) == 0;
}

bool is_joliet_descriptor(const uint8_t* s) {
    // A supplementary descriptor counts as Joliet only when its escape-sequence field starts with
    // one of the three byte sequences listed.
    return s[0] == kDescSupplementary && s[kVdEscapes] == 0x25 && s[kVdEscapes + 1] == 0x2F &&
           (s[kVdEscapes + 2] == 0x40 || s[kVdEscapes + 2] == 0x43 || s[kVdEscapes + 2] == 0x45);
}

// Writes sixteen ASCII digits (year, month, day, hour, minute, second and "00" hundredths) in
// local time, then the offset byte. For example, 3:04:05 pm on 2 January of year 2001 becomes
// 2001010215040500. The year is kept to four digits.
void write_date17(uint8_t* out, int64_t time, int8_t offset) {
    time_t t = static_cast<time_t>(time);
    struct tm tm {};
    localtime_r(&t, &tm);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", (tm.tm_year + 1900) % 10000,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::memcpy(out, digits, 16);
    out[16] = static_cast<uint8_t>(offset);
}

void write_date17_unset(uint8_t* out) {
    std::memset(out, '0', 16);
    out[16] = 0;
}

// Only the first sixteen digits are read; the hundredths and the offset byte are not used, and the
// digits are taken as local time. A zero year, month or day, or any non-digit field, answers 0, so
// an unset date reads as 0.
int64_t read_date17(const uint8_t* in) {
    char digits[17];
    std::memcpy(digits, in, 16);
    digits[16] = 0;
    struct tm tm {};
    int year, mon, day, hour, min, sec;
    if (std::sscanf(digits, "%4d%2d%2d%2d%2d%2d", &year, &mon, &day, &hour, &min, &sec) != 6) return 0;
    if (year == 0 || mon < 1 || mon > 12 || day < 1 || day > 31) return 0;
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    return t == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

void write_date7(uint8_t* out, int64_t time) {
    time_t t = static_cast<time_t>(time);
    struct tm tm {};
    localtime_r(&t, &tm);
    // tm_year counts years since 1900 and the byte holds 0 to 255, so earlier or later years are
    // clamped to those ends.
    int years = tm.tm_year;
    if (years < 0) years = 0;
    if (years > 255) years = 255;
    out[0] = static_cast<uint8_t>(years);
    out[1] = static_cast<uint8_t>(tm.tm_mon + 1);
    out[2] = static_cast<uint8_t>(tm.tm_mday);
    out[3] = static_cast<uint8_t>(tm.tm_hour);
    out[4] = static_cast<uint8_t>(tm.tm_min);
    out[5] = static_cast<uint8_t>(tm.tm_sec);
    // The offset is in quarter hours: UTC+2 is 7200 / 900 = 8.
    out[6] = static_cast<uint8_t>(static_cast<int8_t>(tm.tm_gmtoff / 900));
}

int64_t read_date7(const uint8_t* in) {
    // Out-of-range fields answer 0 instead of a normalised time; a seconds value of 60 is let
    // through.
    if (in[1] < 1 || in[1] > 12 || in[2] < 1 || in[2] > 31 || in[3] > 23 || in[4] > 59 || in[5] > 60) return 0;
    struct tm tm {};
    tm.tm_year = in[0];
    tm.tm_mon = in[1] - 1;
    tm.tm_mday = in[2];
    tm.tm_hour = in[3];
    tm.tm_min = in[4];
    tm.tm_sec = in[5];
    int8_t offset = static_cast<int8_t>(in[6]);
    // The fields are read as UTC and the quarter-hour offset is then subtracted. For an offset of
    // 8, 7200 seconds are taken off.
    return static_cast<int64_t>(timegm(&tm)) - int64_t(offset) * 900;
}

std::string ucs2be_to_utf8(const uint8_t* p, size_t bytes) {
    std::string out;
    size_t n = bytes / 2;
    for (size_t i = 0; i < n; ++i) {
        char32_t u = get_be16(p + 2 * i);
        // A zero unit ends the text, so zero padding after a name is dropped.
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            char32_t lo = get_be16(p + 2 * (i + 1));
            if (lo >= 0xDC00 && lo < 0xE000) {
                // A high and a low surrogate join into one code point. For example, D83D followed
                // by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                platform::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD.
        platform::append_utf8(out, (u >= 0xD800 && u < 0xE000) ? char32_t(0xFFFD) : u);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = platform::next_code_point(utf8, pos);
        // Code points above the 16-bit range are split into a surrogate pair, the reverse of the
        // join in ucs2be_to_utf8.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

size_t put_ucs2be(uint8_t* out, std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) put_be16(out + 2 * i, units[i]);
    return units.size() * 2;
}

// Plain text is cut to `width` bytes and padded with spaces. UCS-2 text is cut to width / 2 units
// and padded with U+0020; for an odd width such as 33, there are 16 units and byte 32 is set to
// zero.
void put_text_field(uint8_t* out, size_t width, std::string_view text, bool ucs2) {
    if (!ucs2) {
        size_t n = text.size() < width ? text.size() : width;
        std::memcpy(out, text.data(), n);
        std::memset(out + n, ' ', width - n);
        return;
    }
    std::u16string units = utf8_to_utf16(text);
    size_t cap = width / 2;
    if (units.size() > cap) {
        units.resize(cap);
        // Never leave half of a surrogate pair at the end.
        if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00) units.pop_back();
    }
    put_ucs2be(out, units);
    for (size_t i = units.size(); i < cap; ++i) put_be16(out + 2 * i, 0x0020);
    if (width % 2) out[width - 1] = 0;
}

std::string get_text_field(const uint8_t* in, size_t width, bool ucs2) {
    std::string s;
    if (ucs2) {
        s = ucs2be_to_utf8(in, width);
    } else {
        size_t n = 0;
        while (n < width && in[n] != 0) ++n;
        // An 8-bit field ends at its first zero byte and is converted from code page 437. In both
        // forms the trailing space padding is removed.
        s = platform::cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(in), n));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool parse_dir_record(const uint8_t* p, size_t avail, DirRecord* out) {
    // The fixed part of a record is 33 bytes. The length byte must fit within `avail` and must
    // cover that part plus the identifier.
    if (avail < 33) return false;
    size_t length = p[0];
    size_t id_length = p[32];
    if (length > avail || 33 + id_length > length) return false;
    // The length rounded up to even must hold the identifier's padded size. An identifier of 1
    // byte needs 34 bytes, and one of 2 or 3 bytes needs 36.
    if (((length + 1) & ~size_t(1)) < 34 + (id_length & ~size_t(1))) return false;
    out->length = static_cast<uint8_t>(length);
    out->extent = get_le32(p + 2);
    out->size = get_le32(p + 10);
    // Points into the caller's buffer, as `id` does, so both stay valid only while that buffer
    // does.
    out->date = p + 18;
    out->flags = p[25];
    out->id_length = static_cast<uint8_t>(id_length);
    out->id = p + 33;
    return true;
}

size_t write_dir_record(uint8_t* out, uint32_t extent, uint32_t size, int64_t time, uint8_t flags,
                        std::string_view id) {
    size_t length = dir_record_length(id.size());
    // Zeroing first leaves every field not set below, and the pad byte after an even-length
    // identifier, at zero.
    std::memset(out, 0, length);
    out[0] = static_cast<uint8_t>(length);
    put_both32(out + 2, extent);
    put_both32(out + 10, size);
    write_date7(out + 18, time);
    out[25] = flags;
    // The volume sequence number is always written as 1.
    put_both16(out + 28, 1);
    out[32] = static_cast<uint8_t>(id.size());
    std::memcpy(out + 33, id.data(), id.size());
    return length;
}

bool is_el_torito_record(const uint8_t* s) {
    static const char kId[24] = "EL TORITO SPECIFICATION"; // 23 characters and the zero byte
    return s[0] == kDescBoot && is_descriptor(s) && s[6] == 1 && std::memcmp(s + 7, kId, 24) == 0;
}

bool valid_boot_catalog(const uint8_t* c) {
    // Besides the header byte and the two key bytes, the 16 little-endian words of the 32-byte
    // entry must sum to 0 modulo 65536, so the checksum word cancels the rest.
    if (c[0] != 1 || c[30] != 0x55 || c[31] != 0xAA) return false;
    uint16_t sum = 0;
    for (int i = 0; i < 16; ++i) sum = static_cast<uint16_t>(sum + get_le16(c + 2 * i));
    return sum == 0;
}

} // namespace tp::fs::iso
