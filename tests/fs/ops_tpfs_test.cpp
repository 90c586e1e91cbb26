// tpfs touch, crc, md5, base64, unbase64, bin2c and op: the file tools and operations for scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/test_env.h"

using tp::test::read_file;
using tp::test::run;
using tp::test::RunResult;
using tp::test::TempDir;
using tp::test::write_file;
namespace stdfs = std::filesystem;

namespace {

RunResult tpfs(std::vector<std::string> args, const stdfs::path& cwd) {
    args.insert(args.begin(), tp::test::tpfs_exe());
    return run(args, cwd.string());
}

// Each checked line is "name: value" ending in CR LF. The value for "abc" is the usual CRC-32 of
// those three bytes, and an empty file gives eight zeros.
TEST(OpsTpfs, ChecksumLines) {
    TempDir dir;
    write_file(dir / "abc", "abc");
    write_file(dir / "empty", "");
    RunResult r = tpfs({"crc", "abc", "empty"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "abc: 352441c2\r\nempty: 00000000\r\n");
    r = tpfs({"md5", "abc"}, dir.path());
    EXPECT_EQ(r.out, "abc: 900150983cd24fb0d6963f7d28e17f72\r\n");
    // Inside an archive as anywhere else.
    TP_REQUIRE_TOOL("zip");
    ASSERT_EQ(run({"zip", "-q", "a.zip", "abc"}, dir.str()).status, 0);
    EXPECT_EQ(tpfs({"crc", "a.zip/abc"}, dir.path()).out, "abc: 352441c2\r\n");
    // A missing operand makes the exit status 1, yet the other operands are still processed and
    // printed.
    r = tpfs({"md5", "missing", "abc"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "abc: 900150983cd24fb0d6963f7d28e17f72\r\n");
}

TEST(OpsTpfs, ConversionsAndTouch) {
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    ASSERT_EQ(tpfs({"base64", "a.txt"}, dir.path()).status, 0);
    // Each conversion writes next to its input, adding ".base64", ".bin" or ".c" to the name;
    // "abc" encodes to "YWJj".
    EXPECT_EQ(read_file(dir / "a.txt.base64"), "YWJj");
    ASSERT_EQ(tpfs({"unbase64", "a.txt.base64"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "a.txt.base64.bin"), "abc");
    ASSERT_EQ(tpfs({"bin2c", "a.txt"}, dir.path()).status, 0);
    // The array name comes from the file name with the dot turned into "_", and each byte is
    // written as 0x.. separated by ", ".
    EXPECT_EQ(read_file(dir / "a.txt.c"), "static const unsigned char a_txt[] = {\n0x61, 0x62, 0x63\n};\n");
    write_file(dir / "short", "YQ");
    // An input that cannot be decoded gives status 1 and leaves no ".bin" file behind.
    EXPECT_EQ(tpfs({"unbase64", "short"}, dir.path()).status, 1);
    EXPECT_FALSE(stdfs::exists(dir / "short.bin"));

    ASSERT_EQ(tpfs({"touch", "-t", "2001-02-03T04:05:06Z", "a.txt"}, dir.path()).status, 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "a.txt").c_str(), &st), 0);
    // 981173106 is that UTC instant in Unix seconds: 978307200 for 2001-01-01, plus 33 days
    // (2851200), plus 4:05:06 (14706).
    EXPECT_EQ(st.st_mtime, 981173106);
    ASSERT_EQ(tpfs({"touch", "-t", "@1000000000", "a.txt"}, dir.path()).status, 0);
    ASSERT_EQ(stat((dir / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // An unparseable time is a usage error with status 2, unlike the status 1 for a missing
    // operand on the next line.
    EXPECT_EQ(tpfs({"touch", "-t", "yesterday", "a.txt"}, dir.path()).status, 2);
    EXPECT_EQ(tpfs({"touch", "missing"}, dir.path()).status, 1);
}

TEST(OpsTpfs, Operations) {
    TempDir dir;
    stdfs::create_directories(dir / "src/sub");
    write_file(dir / "src/sub/f", "data");
    write_file(dir / "one", "1");
    // With more than one source and a target that does not exist yet, the target becomes a new
    // folder holding each source under its own name.
    ASSERT_EQ(tpfs({"op", "copy", "src", "one", "out"}, dir.path()).status, 0); // a new folder holds both
    EXPECT_EQ(read_file(dir / "out/src/sub/f"), "data");
    EXPECT_EQ(read_file(dir / "out/one"), "1");
    ASSERT_EQ(tpfs({"op", "copy", "one", "two"}, dir.path()).status, 0); // under a new name
    EXPECT_EQ(read_file(dir / "two"), "1");
    write_file(dir / "two", "2");
    RunResult r = tpfs({"op", "copy", "one", "two"}, dir.path());
    EXPECT_EQ(read_file(dir / "two"), "2"); // left alone without -f
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos);
    ASSERT_EQ(tpfs({"op", "copy", "-f", "one", "two"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "two"), "1");
    // Copying a folder into its own subfolder fails with status 1.
    EXPECT_EQ(tpfs({"op", "copy", "src", "src/sub"}, dir.path()).status, 1); // into itself
    ASSERT_EQ(tpfs({"op", "move", "out", "moved"}, dir.path()).status, 0);
    EXPECT_FALSE(stdfs::exists(dir / "out"));
    EXPECT_EQ(read_file(dir / "moved/src/sub/f"), "data");
    ASSERT_EQ(tpfs({"op", "delete", "moved", "two"}, dir.path()).status, 0);
    EXPECT_FALSE(stdfs::exists(dir / "moved"));
    EXPECT_FALSE(stdfs::exists(dir / "two"));
    // An unknown operation name is a usage error, status 2.
    EXPECT_EQ(tpfs({"op", "frob"}, dir.path()).status, 2);
}

} // namespace
