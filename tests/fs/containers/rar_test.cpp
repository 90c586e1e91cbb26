/*
 * Checks the RAR reader against bsdtar and against the archives' own bytes. Fixtures are listed
 * and read through a ContainerRoot and compared with what bsdtar extracts, and their entries are
 * checked for the layout and attributes each host system gives. Copies patched in memory show how
 * an unknown host, a damaged header or damaged data end a listing or fail a test. `scan` runs the
 * header scanner over a string, and `with_host` uses the offsets it returns to find the header to
 * patch before mending its CRC.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "fs/classes.h"
#include "fs/containers/detect.h"
#include "fs/containers/library_container_test_support.h"
#include "fs/containers/rar_headers.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

std::string fixture(const std::string& name) {
    return fixtures_dir() + "/rar/" + name;
}

// Serves the scanner's reads from the string: a negative position or one at or past the end gives
// 0, and a read that runs past the end is cut short; e.g. 10 bytes, position 8, 4 wanted: 2
// copied.
std::vector<RarFileHeader> scan(const std::string& bytes) {
    return rar_scan_headers([&](int64_t pos, void* buf, size_t n) -> size_t {
        if (pos < 0 || static_cast<size_t>(pos) >= bytes.size()) return 0;
        const size_t k = std::min(n, bytes.size() - static_cast<size_t>(pos));
        std::memcpy(buf, bytes.data() + pos, k);
        return k;
    });
}

class RarTest : public ::testing::Test {
  protected:
    ContainerRoot root;
    TempDir dir;
};

// Every fixture lists and reads exactly as bsdtar extracts it.
TEST_F(RarTest, ReadsLikeBsdtar) {
    TP_REQUIRE_TOOL("bsdtar");
    for (const char* name :
         {"test_read_format_rar.rar", "test_read_format_rar_windows.rar", "test_read_format_rar_unicode.rar",
          "test_read_format_rar_compress_normal.rar", "test_read_format_rar5_win32.rar",
          "test_read_format_rar5_fileattr.rar", "test_read_format_rar5_multiple_files.rar"}) {
        SCOPED_TRACE(name);
        // Each fixture extracts into its own folder named after it, so the comparisons never mix
        // members of different archives.
        const fsys::path out = dir / (std::string(name) + ".x");
        fsys::create_directories(out);
        must_run({"bsdtar", "-xf", fixture(name), "-C", out.string()});
        EXPECT_EQ(read_container(&root.root, fixture(name)), read_folder(out));
    }
}

TEST_F(RarTest, HostSystemsGiveTheLayoutAndTheStoredAttributes) {
    auto unix4 = entries_of(&root.root, fixture("test_read_format_rar.rar"));
    ASSERT_EQ(unix4.count("testlink"), 1u);
    // A RAR 4 archive made on Unix gives Unix-layout entries whose mode holds the file type bits
    // as well as the permissions.
    EXPECT_TRUE(unix4["test.txt"].unix_layout);
    EXPECT_EQ(unix4["test.txt"].mode, 0100644u);
    EXPECT_EQ(unix4["testlink"].mode, 0120777u);
    EXPECT_EQ(unix4["testlink"].size, 8); // "test.txt"
    EXPECT_EQ(unix4["testdir"].mode, 040755u);
    EXPECT_NE(unix4["test.txt"].mtime, 0);

    auto win4 = entries_of(&root.root, fixture("test_read_format_rar_windows.rar"));
    EXPECT_FALSE(win4["test.txt"].unix_layout);
    EXPECT_EQ(win4["test.txt"].attributes, uint32_t{kAttrArchive});
    EXPECT_EQ(win4["testdir"].attributes, uint32_t{kAttrDirectory});
    EXPECT_EQ(win4["test.txt"].ctime, 1313669467); // stored apart from the modification time

    auto win5 = entries_of(&root.root, fixture("test_read_format_rar5_fileattr.rar"));
    EXPECT_EQ(win5["readonly.txt"].attributes, uint32_t{kAttrArchive | kAttrReadOnly});
    EXPECT_EQ(win5["hidden.txt"].attributes, uint32_t{kAttrArchive | kAttrHidden});
    EXPECT_EQ(win5["system.txt"].attributes, uint32_t{kAttrArchive | kAttrSystem});
    EXPECT_EQ(win5["dir_rohidden"].attributes, uint32_t{kAttrDirectory | kAttrReadOnly | kAttrHidden});
    EXPECT_TRUE(win5["readonly.txt"].is_read_only());
    EXPECT_EQ(win5["readonly.txt"].ctime, win5["readonly.txt"].mtime); // no creation time stored

    // In this archive the folder's entry and the file's entry come out in different layouts, so
    // the layout is decided per member, not per archive.
    auto mixed = entries_of(&root.root, fixture("test_read_format_rar_unicode.rar"));
    EXPECT_FALSE(mixed["表だよ/新しいフォルダ"].unix_layout);
    EXPECT_TRUE(mixed["表だよ/新しいフォルダ"].is_directory());
    EXPECT_TRUE(mixed["abcdefghijklmnopqrsテスト.txt"].unix_layout);
}

// Changes the host of the file header at `index` and mends the header's CRC.
std::string with_host(std::string bytes, size_t index, unsigned host) {
    const std::vector<RarFileHeader> headers = scan(bytes);
    EXPECT_GT(headers.size(), index);
    const auto at = static_cast<size_t>(headers[index].offset);
    auto* p = reinterpret_cast<unsigned char*>(bytes.data() + at);
    // The eight-byte RAR 5 signature picks the header layout; anything else is patched as a RAR 4
    // header.
    if (bytes.compare(0, 8, "Rar!\x1A\x07\x01\x00", 8) == 0) {
        // RAR 5: CRC32 over the header from its size field; the host follows the name-less fields.
        size_t pos = 4, size = 0;
        // Reads the header size as a variable-length integer: seven bits per byte, lowest first, a
        // set top bit meaning another byte follows; e.g. 0x85 0x01 gives 5 | 1 << 7 = 133. It
        // starts at 4 because the first four bytes hold the CRC.
        for (int shift = 0;; shift += 7) {
            size |= size_t(p[pos] & 0x7F) << shift;
            if (!(p[pos++] & 0x80)) break;
        }
        // The size counts the bytes after the size field, so `end` is the offset just past the
        // header.
        const size_t end = pos + size;
        auto skip_vint = [&](size_t& i) {
            while (p[i++] & 0x80) {
            }
        };
        size_t i = pos;
        skip_vint(i); // type
        const unsigned flags = p[i];
        skip_vint(i);                // header flags
        if (flags & 1) skip_vint(i); // extra size
        if (flags & 2) skip_vint(i); // data size
        const unsigned file_flags = p[i];
        skip_vint(i);
        skip_vint(i);
        skip_vint(i); // file flags, size, attributes
        // Each of these two file flags adds a fixed four-byte field that comes before the
        // compression information.
        if (file_flags & 2) i += 4;
        if (file_flags & 4) i += 4;
        skip_vint(i); // compression
        // The host is written as one byte, which holds any host value below 0x80 as a one-byte
        // variable-length integer, so the header length does not change.
        p[i] = static_cast<unsigned char>(host);
        // The CRC32 covers the header from its size field to its end and is stored little-endian
        // in the first four bytes.
        const uLong crc = crc32(0, p + 4, static_cast<uInt>(end - 4));
        for (int k = 0; k < 4; ++k)
            p[k] = static_cast<unsigned char>(crc >> (8 * k));
    } else {
        // In RAR 4 the host is the byte at offset 15 of the file header, the header size is the
        // little-endian 16-bit value at offsets 5 and 6, and the stored check is the low 16 bits
        // of a CRC32 over the header from offset 2.
        p[15] = static_cast<unsigned char>(host);
        const size_t size = p[5] | p[6] << 8;
        const uLong crc = crc32(0, p + 2, static_cast<uInt>(size - 2));
        p[0] = static_cast<unsigned char>(crc);
        p[1] = static_cast<unsigned char>(crc >> 8);
    }
    return bytes;
}

// A member from a host other than the known ones ends the listing after the members before it
// (for RAR 4 that includes Mac OS and BeOS, which libarchive would read as Unix).
TEST_F(RarTest, UnknownHostEndsTheListing) {
    const struct {
        const char* fixture;
        unsigned host;
        std::vector<std::string> listed;
    } cases[] = {
        {"test_read_format_rar_windows.rar", 4, {"testdir", "testdir/test.txt", "test.txt"}},
        {"test_read_format_rar_windows.rar", 9, {"testdir", "testdir/test.txt", "test.txt"}},
        {"test_read_format_rar5_fileattr.rar", 2, {"readonly.txt", "hidden.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " host " + std::to_string(c.host));
        const fsys::path patched = dir / "patched.rar";
        write_file(patched, with_host(read_file(fixture(c.fixture)), 2, c.host));
        std::vector<std::string> names;
        for (const auto& [name, e] : entries_of(&root.root, patched.string()))
            names.push_back(name);
        std::vector<std::string> want = c.listed;
        // entries_of returns a std::map, so the names come back sorted by path and the expected
        // list must be sorted too.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want);
    }
}

TEST_F(RarTest, MembersSeekBackAndArchivesWithAPrefixAreFoundByATrialMount) {
    FSDriver* d = mount(&root.root, fixture("test_read_format_rar_compress_normal.rar"));
    ASSERT_TRUE(d);
    // The member is 20111 bytes long, so the window at 15000 reads 5000 bytes up to 20000 without
    // reaching its end.
    FSFile* f = d->cls->open_file(d, "testdir/LibarchiveAddingTest.html", kOpenRead, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ops->length(f), 20111);
    std::string a(5000, '\0'), b(5000, '\0');
    ASSERT_EQ(f->ops->seek(f, 15000, kSeekSet), 0);
    ASSERT_EQ(f->ops->read(f, a.data(), a.size()), 5000);
    ASSERT_EQ(f->ops->seek(f, 15000, kSeekSet), 0); // backwards: the member is read again
    ASSERT_EQ(f->ops->read(f, b.data(), b.size()), 5000);
    EXPECT_EQ(a, b);
    file_close(&f);
    // The driver is read-only: opening a new file fails with EROFS and making a folder gives -1.
    EXPECT_FALSE(d->cls->open_file(d, "testdir/LibarchiveAddingTest.html", kOpenNew, nullptr));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(d->cls->make_dir(d, "new", kTimeAllOnes), -1);
    driver_release(&d);

    const fsys::path sfx = dir / "sfx.exe";
    // "MZ" and 65534 filler bytes put the RAR fixture at offset 65536, so the signature is not at
    // the start; such a file is typed kTypeRarTrial and still opens, as the read of test.txt
    // through it shows.
    write_file(sfx, "MZ" + std::string(65534, '\x90') + read_file(fixture("test_read_format_rar.rar")));
    const fsys::path plain = dir / "plain.rar";
    fsys::copy_file(fixture("test_read_format_rar.rar"), plain);
    const struct {
        fsys::path path;
        FSType type;
    } cases[] = {{plain, kTypeRar}, {sfx, kTypeRarTrial}};
    for (const auto& c : cases)
        EXPECT_EQ(detect_path(&root.root, c.path.string()), c.type) << c.path;
    EXPECT_EQ(read_through(&root.root, (sfx / "test.txt").string()), "test text document\r\n");
}

TEST(RarHeaders, DamagedAndForeignBytesGiveWhatCouldBeRead) {
    const std::string good = read_file(fixture("test_read_format_rar5_multiple_files.rar"));
    // The multi-file fixture gives four headers, its first half two, and empty bytes or bytes of
    // one repeated letter none; 1000 junk bytes before the RAR 4 fixture still let the scanner
    // find its five headers.
    EXPECT_EQ(scan(good).size(), 4u);
    EXPECT_EQ(scan(good.substr(0, good.size() / 2)).size(), 2u);
    EXPECT_TRUE(scan("").empty());
    EXPECT_TRUE(scan(std::string(300000, 'R')).empty());
    EXPECT_EQ(scan(std::string(1000, 'x') + read_file(fixture("test_read_format_rar.rar"))).size(), 5u);
}

// test reads every member through libarchive, which checks the CRCs; a damaged header that ends
// the listing is damage too. One byte changed in the data of a compressed member, and one in the
// header of the second file.
TEST_F(RarTest, TestFindsDamage) {
    const std::string name = "test_read_format_rar_compress_normal.rar";
    const std::string sound = read_file(fixture(name));
    const struct {
        size_t at;
        std::string says;
    } cases[] = {
        {sound.size() * 3 / 10, "/LibarchiveAddingTest.html: "},
        {sound.size() / 2, ": damaged after the last member listed (Header CRC error)"},
    };
    // The untouched archive passes the test first, so each failure below comes from the flipped
    // byte.
    FSDriver* d = mount(&root.root, fixture(name));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cls->test(d, nullptr), 1);
    driver_release(&d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::string bytes = sound;
        // XOR with 0x55 changes the byte whatever its value.
        bytes[c.at] ^= 0x55;
        const std::string bad = (dir / "bad.rar").string();
        write_file(bad, bytes);
        d = mount(&root.root, bad);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->cls, &kRarClass);
        // Diagnostics are collected only from here on, so what the mount said is left out; rfind
        // at 0 checks that the text begins with the class, the path and the expected message.
        ScopedDiagnostics said(&root.root);
        EXPECT_EQ(d->cls->test(d, nullptr), 0);
        EXPECT_EQ(said.text().rfind("rar: " + bad + c.says, 0), 0u) << said.text();
        driver_release(&d);
    }
}

} // namespace
} // namespace tp::fs
