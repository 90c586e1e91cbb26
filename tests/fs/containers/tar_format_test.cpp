/*
 * Checks the tar format helpers on their own: number fields in octal and base-256, headers written
 * by write_header and read back by parse_header, the header check, pax records, and an archive
 * that GNU tar lists.
 */
#include "fs/containers/tar_format.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_env.h"

namespace tp::fs::tar {
namespace {

const unsigned char* bytes(const std::string& s, size_t at = 0) {
    return reinterpret_cast<const unsigned char*>(s.data() + at);
}

// The fourth field carries the 0x80 marker, so the rest is read as a big-endian number: the 0x02
// sits four bytes from the end, giving 2 << 32. The last two fields hold characters that are not
// octal digits.
TEST(TarFormat, NumbersOctalAndBase256) {
    const struct {
        std::string field;
        int64_t value;
    } cases[] = {
        {std::string("00000001750\0", 12), 01750},
        {std::string("   1750 \0\0\0\0", 12), 01750},
        {std::string(12, '\0'), 0},
        {std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12), int64_t{2} << 32},
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12), -1},
        {std::string("12x4\0\0\0\0\0\0\0\0", 12), -1},
        {std::string("9\0\0\0\0\0\0\0\0\0\0\0", 12), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_number(bytes(c.field), 12), c.value) << c.field;
}

TEST(TarFormat, WrittenHeadersReadBack) {
    const std::string long_name = std::string(150, 'n') + "/file.txt";
    const int64_t big = (int64_t{9} << 30) + 5; // does not fit 11 octal digits
    std::string out = write_header(long_name, 0x81A4, big, 1700000000);
    ASSERT_EQ(out.size(), 512u * 3); // long-name header, its data, the header
    ASSERT_TRUE(header_valid(bytes(out)));
    Header l = parse_header(bytes(out));
    EXPECT_EQ(l.type, 'L');
    EXPECT_EQ(std::string(out.data() + 512), long_name);
    ASSERT_TRUE(header_valid(bytes(out, 1024)));
    EXPECT_EQ(std::string(out.data() + 1024), long_name.substr(0, 99));
    Header h = parse_header(bytes(out, 1024));
    EXPECT_EQ(h.size, big);
    EXPECT_EQ(h.mtime, 1700000000);
    // 0x81A4 is 0100644: only the permission bits land in the mode, and the regular-file bits give
    // type '0'.
    EXPECT_EQ(h.mode, 0644u);
    EXPECT_EQ(h.type, '0');

    // 0x41ED is 040755, a folder: it gets type '5', a trailing slash and size 0 although 77 was
    // passed, and needs no long-name block.
    std::string dir = write_header("a/b", 0x41ED, 77, 5);
    ASSERT_EQ(dir.size(), 512u);
    Header d = parse_header(bytes(dir));
    EXPECT_EQ(d.name, "a/b/");
    EXPECT_EQ(d.type, '5');
    EXPECT_EQ(d.size, 0);
    EXPECT_EQ(d.mode, 0755u);
    // The checksum is the sum of all 512 bytes with its own eight counted as spaces, written as
    // seven octal digits and a NUL.
    EXPECT_EQ(dir.substr(148, 8), [&] {
        unsigned sum = 0;
        for (size_t i = 0; i < 512; ++i)
            sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(dir[i]);
        char t[16];
        std::snprintf(t, sizeof t, "%07o", sum);
        return std::string(t, 8);
    }());
}

TEST(TarFormat, HeaderCheck) {
    std::string h = write_header("x", 0x81A4, 3, 0);
    EXPECT_TRUE(header_valid(bytes(h)));
    std::string bad = h;
    bad[0] = 'y';
    EXPECT_FALSE(header_valid(bytes(bad))); // checksum
    std::string full = h;
    full[99] = 'z';
    EXPECT_FALSE(header_valid(bytes(full))); // name field not ended, no ustar magic
    EXPECT_FALSE(header_valid(bytes(std::string(512, '\0'))));
    // An all-zero block is not a valid header but is recognised as a zero block.
    EXPECT_TRUE(block_is_zero(bytes(std::string(512, '\0'))));
}

TEST(TarFormat, PaxRecords) {
    Header h;
    h.name = "short";
    h.size = 1;
    auto rec = [](const std::string& kv) {
        // The length counts itself, the space and the newline.
        size_t n = kv.size() + 3;
        // Finds the length that counts its own digits: for the 25-byte path record, 28 gives 2 +
        // 25 + 2 = 29, so 29 is taken.
        while (std::to_string(n).size() + kv.size() + 2 != n)
            ++n;
        return std::to_string(n) + " " + kv + "\n";
    };
    apply_pax(rec("path=a/very/long/name.txt") + rec("size=8589934592") + rec("mtime=1700000000.5") +
                  rec("unknown=x") + rec("mtime=1x"),
              &h);
    EXPECT_EQ(h.name, "a/very/long/name.txt");
    EXPECT_EQ(h.size, int64_t{8589934592});
    // The fraction of the first mtime is dropped, and the unknown key and the later malformed
    // "mtime=1x" leave the header as it was.
    EXPECT_EQ(h.mtime, 1700000000);
    apply_pax("999 path=too/long\n", &h); // a length past the end is ignored
    EXPECT_EQ(h.name, "a/very/long/name.txt");
}

// GNU tar reads what we write: a long name and a base-256 size in a sparse file.
TEST(TarFormat, GnuTarListsLongNameAndBigSize) {
    TP_REQUIRE_TOOL("tar");
    test::TempDir dir;
    const std::string name = std::string(120, 'd') + "/member.bin";
    const int64_t big = (int64_t{8} << 30) + 1;
    {
        std::ofstream f(dir / "big.tar", std::ios::binary);
        f << write_header(name, 0x81A4, big, 1700000000);
        // Seeking over the member's data and its padding leaves a hole, so the file takes little
        // space; two zero blocks then end the archive. 8 GiB + 1 is past the largest 11-digit
        // octal size, 8589934591.
        f.seekp(static_cast<std::streamoff>(f.tellp()) + big + static_cast<std::streamoff>(padding(big)));
        f << std::string(1024, '\0');
    }
    auto r = test::run({"tar", "-tvf", (dir / "big.tar").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::to_string(big)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
}

} // namespace
} // namespace tp::fs::tar
