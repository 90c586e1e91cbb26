/*
 * Tests the AMSDOS header reader. amsdos_header_type takes a 128-byte header and answers its type
 * byte, or -1 for an invalid header. amsdos_info_lines turns a valid header into labelled info
 * lines and gives nothing for an invalid one. The header helper builds headers field by field, so
 * each check can alter a single value.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fs/cpm/amsdos.h"

using namespace tp::fs::cpm;

namespace {

// A header as AMSDOS writes it: user, 8.3 name, type, lengths, then the checksum over 0..66.
std::array<uint8_t, 128> header(int user, const char* name11, int type, unsigned logical, unsigned real) {
    std::array<uint8_t, 128> h{};
    h[0] = uint8_t(user);
    std::memcpy(&h[1], name11, 11);
    h[18] = uint8_t(type);
    // The logical length is 16 bits little-endian at offset 24, and the real length is 24 bits at
    // offset 64.
    h[24] = uint8_t(logical), h[25] = uint8_t(logical >> 8);
    h[64] = uint8_t(real), h[65] = uint8_t(real >> 8), h[66] = uint8_t(real >> 16);
    // The checksum is the 16-bit sum of bytes 0 to 66, stored low byte first at 67. An all-zero
    // header therefore sums to 0, which the test expects to be refused.
    unsigned sum = 0;
    for (int i = 0; i <= 66; ++i) sum += h[i];
    h[67] = uint8_t(sum), h[68] = uint8_t(sum >> 8);
    return h;
}

} // namespace

TEST(Amsdos, HeaderTestAnswersTheTypeOfValidHeadersOnly) {
    auto bin = header(0, "GAME    BIN", 2, 0x4000, 0x4000);
    EXPECT_EQ(amsdos_header_type(bin.data(), bin.size()), kAmsdosBinary);
    auto bas = header(0, "DISC    BAS", 0, 1200, 1200);
    EXPECT_EQ(amsdos_header_type(bas.data(), bas.size()), kAmsdosBasic);
    // Unknown type bytes pass through; detection decides what to do with them.
    auto odd = header(0, "X          ", 0x16, 10, 10);
    EXPECT_EQ(amsdos_header_type(odd.data(), odd.size()), 0x16);

    EXPECT_EQ(amsdos_header_type(bin.data(), 127), -1) << "short input";
    auto bad = bin;
    bad[67] ^= 1;
    EXPECT_EQ(amsdos_header_type(bad.data(), bad.size()), -1) << "checksum mismatch";
    // 0x10000 stores 0, 0, 1 in bytes 64 to 66, so the low 16 bits read as 0 and the header is
    // refused.
    auto no_len = header(0, "GAME    BIN", 2, 0x4000, 0x10000); // low 16 bits of the real length are 0
    EXPECT_EQ(amsdos_header_type(no_len.data(), no_len.size()), -1);
    std::array<uint8_t, 128> zero{};
    EXPECT_EQ(amsdos_header_type(zero.data(), zero.size()), -1) << "a zero checksum is never valid";
}

TEST(Amsdos, InfoLines) {
    auto bas = header(0, "DISC    BAS", 1, 1200, 1200);
    // Type 1 reads as protected Basic, and 1328 bytes on disk show as 2K, rounded up.
    EXPECT_EQ(amsdos_info_lines(bas.data(), bas.size(), "disc.bas", 1328),
              (std::vector<std::string>{"Executable:\tAmsdos/Basic (protected)", "Logical size:\t1200",
                                        "Size on disk:\t1328 (2K)"}));

    auto bin = header(3, "GAME    BIN", 2, 0x4000, 0x4000);
    // The format "E|O|L|S" replaces the four labels. User 3 prefixes the name, 0x4000 shows as
    // 16384, and 0xFA000 as 1024000.
    EXPECT_EQ(amsdos_info_lines(bin.data(), bin.size(), "copy.bin", 0xFA000, "E|O|L|S"),
              (std::vector<std::string>{"E:\tAmsdos", "O:\t3:GAME.BIN", "L:\t16384", "S:\t1024000"}));

    auto plain = header(0, "NOEXT      ", 0, 5, 5);
    auto lines = amsdos_info_lines(plain.data(), plain.size(), "other", 1024);
    ASSERT_EQ(lines.size(), 4u);
    // Eleven name bytes with a blank extension give the name without a dot.
    EXPECT_EQ(lines[1], "Original name:\tNOEXT");
    EXPECT_EQ(lines[3], "Size on disk:\t1024 (1K)");

    bas[67] ^= 1;
    EXPECT_TRUE(amsdos_info_lines(bas.data(), bas.size(), "disc.bas", 1328).empty());
}
