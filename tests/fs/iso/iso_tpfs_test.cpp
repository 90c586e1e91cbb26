// tpfs with ISO 9660 images: "tpfs pack iso" checked by the peer tools, and images read through
// every tpfs command.
#include <gtest/gtest.h>

#include <filesystem>

#include "iso_support.h"
#include "support/test_env.h"

namespace tp::fs::iso::test {
namespace {

namespace fsys = std::filesystem;
using tp::test::run;
using tp::test::RunResult;
using tp::test::TempDir;

// The tpfs executable is prepended and the command runs in `cwd`, so relative paths such as
// "out.iso" name files in the test's temporary folder.
RunResult tpfs(std::vector<std::string> args, const fsys::path& cwd) {
    args.insert(args.begin(), tp::test::tpfs_exe());
    return run(args, cwd.string());
}

// "pack iso" with a label and a preparer must produce a Joliet image that isoinfo recognises and
// that bsdtar and xorriso both extract identical to the source. The same image is then read
// through each tpfs command.
TEST(IsoTpfs, PackAFolderAndReadItThroughEveryCommand) {
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("bsdtar");
    TP_REQUIRE_TOOL("xorriso");
    TempDir tmp;
    make_tree(tmp / "src", kSampleTree);
    RunResult r = tpfs({"pack", "iso", "--label=DISC", "--preparer=me", "out.iso", "src/"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(run({"isoinfo", "-d", "-i", (tmp / "out.iso").string()}).out.find("Joliet with UCS level 3 found"),
              std::string::npos);
    const auto source = read_tree(tmp / "src");
    EXPECT_EQ(tree_diff(extracted_by_bsdtar(tmp / "out.iso", tmp / "b"), source), "");
    EXPECT_EQ(tree_diff(extracted_by_xorriso(tmp / "out.iso", tmp / "x"), source), "");

    r = tpfs({"ls", "-R", "out.iso/"}, tmp.path());
    EXPECT_EQ(r.status, 0);
    // ls -R prints each path relative to the listed folder on a line of its own.
    EXPECT_NE(r.out.find("deep/a/b/c/d/e/f/g/h/i/j/leaf.bin\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("my docs/notes.txt\n"), std::string::npos);
    r = tpfs({"cat", "out.iso/my docs/notes.txt"}, tmp.path());
    EXPECT_EQ(r.out, std::string(70000, 'n'));
    r = tpfs({"stat", "out.iso/big.bin"}, tmp.path());
    // 300003 is the 300000 'b' bytes plus "end".
    EXPECT_NE(r.out.find("size: 300003"), std::string::npos) << r.out;
    r = tpfs({"cp", "-r", "out.iso/deep", "copied"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Copying a folder out of the image recursively reproduces the source subtree exactly.
    EXPECT_EQ(tree_diff(read_tree(tmp / "copied"), read_tree(tmp / "src/deep")), "");
    r = tpfs({"info", "out.iso"}, tmp.path());
    EXPECT_NE(r.out.find("class: iso\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("label: DISC\n"), std::string::npos);
    EXPECT_NE(r.out.find("Creator:\tme\n"), std::string::npos);
    EXPECT_NE(r.out.find("Block size:\t2048 bytes\n"), std::string::npos);
    EXPECT_EQ(tpfs({"test", "out.iso"}, tmp.path()).status, 0);
    EXPECT_EQ(tpfs({"detect", "out.iso"}, tmp.path()).out, "6\n");
    // The image is read-only.
    EXPECT_EQ(tpfs({"mkdir", "out.iso/new"}, tmp.path()).status, 1);
    EXPECT_EQ(tpfs({"rm", "out.iso/readme"}, tmp.path()).status, 1);
}

// Named entries go into the image; "other" is not named and stays out. With --iso-only the names
// follow the ISO 9660 rules: the second report is renumbered to REPOR000, and each folder with
// content gets a TRANS.TBL.
TEST(IsoTpfs, PackNamedEntriesIsoTreeOnly) {
    TP_REQUIRE_TOOL("isoinfo");
    TempDir tmp;
    make_tree(tmp / "src", {{"report-2009.txt", "a"}, {"report-2010.txt", "b"}, {"my docs/README", "r"}, {"other", "o"}});
    RunResult r = tpfs({"pack", "iso", "--iso-only", "--trans-tbl", "short.iso", "src/report-2009.txt",
                        "src/report-2010.txt", "src/my docs"},
                       tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"isoinfo", "-l", "-i", (tmp / "short.iso").string()});
    for (const char* id : {"REPORT_2.TXT;1", "REPOR000.TXT;1", "MY_DOCS", "README.;1", "TRANS.TBL;1"})
        EXPECT_NE(r.out.find(id), std::string::npos) << id << "\n" << r.out;
    EXPECT_EQ(r.out.find("OTHER"), std::string::npos);
    EXPECT_EQ(run({"isoinfo", "-d", "-i", (tmp / "short.iso").string()}).out.find("Joliet with"), std::string::npos);
    // tpfs reads the ISO 9660 names, as there is no Joliet tree.
    EXPECT_EQ(tpfs({"cat", "short.iso/MY_DOCS/README"}, tmp.path()).out, "r");
}

// An empty source still yields an image that isoinfo reads and whose listing is empty.
TEST(IsoTpfs, EmptySourceAndFailures) {
    TP_REQUIRE_TOOL("isoinfo");
    TempDir tmp;
    fsys::create_directories(tmp / "empty");
    ASSERT_EQ(tpfs({"pack", "iso", "e.iso", "empty/"}, tmp.path()).status, 0);
    EXPECT_EQ(run({"isoinfo", "-d", "-i", (tmp / "e.iso").string()}).status, 0);
    EXPECT_EQ(tpfs({"ls", "e.iso/"}, tmp.path()).out, "");

    // An existing target needs -f; a missing source leaves nothing behind; bad usage answers 2.
    RunResult r = tpfs({"pack", "iso", "e.iso", "empty/"}, tmp.path());
    // Runtime failures exit with 1: an existing target without -f, a missing source, and sources
    // in two folders. Usage errors exit with 2: an unknown format, an unknown option, or a missing
    // source argument.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos);
    EXPECT_EQ(tpfs({"pack", "iso", "-f", "e.iso", "empty/"}, tmp.path()).status, 0);
    EXPECT_EQ(tpfs({"pack", "iso", "n.iso", "missing"}, tmp.path()).status, 1);
    // The failed pack leaves no target file behind.
    EXPECT_FALSE(fsys::exists(tmp / "n.iso"));
    EXPECT_EQ(tpfs({"pack", "nonesuch", "z.x", "empty/"}, tmp.path()).status, 2);
    EXPECT_EQ(tpfs({"pack", "iso", "--bogus", "z.iso", "empty/"}, tmp.path()).status, 2);
    EXPECT_EQ(tpfs({"pack", "iso", "only-target.iso"}, tmp.path()).status, 2);
    make_tree(tmp / "a", {{"x", "x"}});
    make_tree(tmp / "b", {{"y", "y"}});
    r = tpfs({"pack", "iso", "two.iso", "a/x", "b/y"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("one folder"), std::string::npos);
}

} // namespace
} // namespace tp::fs::iso::test
