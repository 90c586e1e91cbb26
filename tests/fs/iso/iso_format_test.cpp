/*
 * Unit tests for the ISO 9660 field encoders and decoders in iso_format.h. They cover 7- and
 * 17-byte dates with their time-zone offsets, UTF-8 to UTF-16 conversion and big-endian UCS-2
 * names, padded text fields, directory-record layout and parsing, and the boot-catalogue checksum.
 * The date tests switch the process time zone through in_zone, so conversions between local and
 * universal time are checked in more than one zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fs/iso/iso_format.h"

namespace tp::fs::iso {
namespace {

// Runs a block with the process's time zone set to `tz`, restoring it afterwards.
template <typename F> void in_zone(const char* tz, F f) {
    // The old value is copied before setenv, because setenv may overwrite the string that getenv
    // returned.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ. It is called again after restoring, so later tests see
    // the original zone.
    tzset();
    f();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Byte 3 holds the local hour and byte 6 the signed offset in quarter hours. In Berlin that is +2
// h, or 8, in summer and +1 h, or 4, in winter. read_date7 applies the stored offset, so a date
// written in Berlin reads back as the same instant in New York.
TEST(IsoFormat, SevenByteDatesNameTheSameInstantInEveryZone) {
    const int64_t winter = 1704112496; // 2024-01-01 12:34:56 UTC
    const int64_t summer = 1719837296; // 2024-07-01 12:34:56 UTC
    uint8_t d[7];
    in_zone("UTC", [&] {
        write_date7(d, winter);
        EXPECT_EQ(std::memcmp(d, "\x7C\x01\x01\x0C\x22\x38\x00", 7), 0);
        EXPECT_EQ(read_date7(d), winter);
    });
    in_zone("Europe/Berlin", [&] {
        write_date7(d, summer); // local 14:34:56, offset +2 h (DST) = 8 quarter hours
        EXPECT_EQ(d[3], 14);
        EXPECT_EQ(static_cast<int8_t>(d[6]), 8);
        EXPECT_EQ(read_date7(d), summer);
        write_date7(d, winter);
        EXPECT_EQ(static_cast<int8_t>(d[6]), 4);
        EXPECT_EQ(read_date7(d), winter);
    });
    in_zone("America/New_York", [&] { EXPECT_EQ(read_date7(d), winter); }); // written in Berlin
    std::memset(d, 0, sizeof d);
    EXPECT_EQ(read_date7(d), 0);
}

// The 17-byte form is 16 ASCII digits of local time plus an offset byte. The unset form is 16 '0'
// digits and a zero offset, which reads as 0.
TEST(IsoFormat, SeventeenByteDates) {
    uint8_t d[17];
    in_zone("Europe/Berlin", [&] {
        write_date17(d, 1704112496, 4);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 16), "2024010113345600");
        EXPECT_EQ(d[16], 4);
        EXPECT_EQ(read_date17(d), 1704112496); // read back as local time
    });
    write_date17_unset(d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 16), "0000000000000000");
    EXPECT_EQ(d[16], 0);
    EXPECT_EQ(read_date17(d), 0);
}

TEST(IsoFormat, Ucs2Names) {
    std::u16string units = utf8_to_utf16("a\xC3\xA9\xF0\x9F\x98\x80");
    // The emoji needs two UTF-16 units (a surrogate pair), so the three characters become four
    // units, written as 8 big-endian bytes.
    ASSERT_EQ(units, (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    uint8_t buf[8];
    EXPECT_EQ(put_ucs2be(buf, units), 8u);
    EXPECT_EQ(std::memcmp(buf, "\x00\x61\x00\xE9\xD8\x3D\xDE\x00", 8), 0);
    EXPECT_EQ(ucs2be_to_utf8(buf, 8), "a\xC3\xA9\xF0\x9F\x98\x80");
    // A lone surrogate decodes to U+FFFD; a zero unit ends the name.
    const uint8_t lone[] = {0xD8, 0x3D, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42};
    // The unit after the lone surrogate decodes normally. The zero unit stops decoding, so the
    // trailing 0x0042 never appears.
    EXPECT_EQ(ucs2be_to_utf8(lone, sizeof lone), "\xEF\xBF\xBD" "A");
}

TEST(IsoFormat, TextFields) {
    uint8_t f[37];
    // In UCS-2 mode an empty string fills the field with big-endian spaces (0x00, 0x20). With an
    // odd length of 37, the last byte is set to 0.
    put_text_field(f, 37, "", true);
    for (int i = 0; i < 36; i += 2) EXPECT_TRUE(f[i] == 0 && f[i + 1] == ' ');
    EXPECT_EQ(f[36], 0);
    put_text_field(f, 32, "MY LABEL", false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 32), "MY LABEL" + std::string(24, ' '));
    EXPECT_EQ(get_text_field(f, 32, false), "MY LABEL");
    // A 32-byte UCS-2 field holds 16 characters, so the text is cut there, and get_text_field
    // drops the trailing padding.
    put_text_field(f, 32, "Gr\xC3\xBC\xC3\x9F" "e aus einem langen Namen", true); // cut at 16 characters
    EXPECT_EQ(get_text_field(f, 32, true), "Gr\xC3\xBC\xC3\x9F" "e aus einem");
}

TEST(IsoFormat, DirectoryRecords) {
    uint8_t rec[64] = {};
    // The record length is 33 fixed bytes plus the identifier, padded to even: 33 + 9 = 42, 33 + 1
    // = 34, and 33 + 2 = 35, rounded to 36.
    ASSERT_EQ(write_dir_record(rec, 0x1234, 5000, 1704112496, kFlagHidden, "README.;1"), 42u);
    EXPECT_EQ(dir_record_length(1), 34u);
    EXPECT_EQ(dir_record_length(2), 36u);
    EXPECT_EQ(rec[0], 42);
    // Extent, size and volume sequence number are stored twice, little-endian and then big-endian,
    // and both copies must match.
    EXPECT_EQ(get_le32(rec + 2), 0x1234u);
    EXPECT_EQ(get_be32(rec + 6), 0x1234u);
    EXPECT_EQ(get_le32(rec + 10), 5000u);
    EXPECT_EQ(get_be32(rec + 14), 5000u);
    EXPECT_EQ(get_le16(rec + 28), 1);
    EXPECT_EQ(get_be16(rec + 30), 1);
    DirRecord r;
    ASSERT_TRUE(parse_dir_record(rec, sizeof rec, &r));
    EXPECT_EQ(r.extent, 0x1234u);
    EXPECT_EQ(r.size, 5000u);
    EXPECT_EQ(r.flags, kFlagHidden);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.id), r.id_length), "README.;1");
    EXPECT_EQ(read_date7(r.date), 1704112496);
    // Malformed: past the readable bytes, or too short for its identifier.
    EXPECT_FALSE(parse_dir_record(rec, 41, &r));
    rec[0] = 40;
    EXPECT_FALSE(parse_dir_record(rec, sizeof rec, &r));
}

TEST(IsoFormat, BootCatalogValidation) {
    uint8_t c[32] = {1};
    c[30] = 0x55;
    c[31] = 0xAA;
    uint16_t sum = 0;
    // The validation entry is 32 bytes starting with 1 and ending 0x55 0xAA. The 16-bit
    // little-endian words must sum to zero, so the word at offset 28, still zero during summing,
    // receives -sum.
    for (int i = 0; i < 16; ++i) sum = static_cast<uint16_t>(sum + get_le16(c + 2 * i));
    put_le16(c + 28, static_cast<uint16_t>(-sum));
    EXPECT_TRUE(valid_boot_catalog(c));
    c[4] ^= 1;
    EXPECT_FALSE(valid_boot_catalog(c));
}

} // namespace
} // namespace tp::fs::iso
