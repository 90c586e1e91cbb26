// Damaged archives through tpfs: `test` finds what each format's checks can find, and `extract`
// reports every member that cannot come out and extracts the rest. The archives are made by the
// formats' own tools and then cut or changed by a byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "fs/containers/container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using test::must_run;

struct Damaged : ::testing::Test {
    test::TempDir dir;
    std::string b_text; // long enough that a cut can fall inside its data

    void SetUp() override {
        b_text = "BETA-START\n";
        for (int i = 0; i < 4000; ++i)
            b_text += "line " + std::to_string(i * 7919 % 10007) + " of b\n";
        fsys::create_directories(dir / "src");
        test::write_file(dir / "src/a.txt", "alpha\n");
        test::write_file(dir / "src/b.txt", b_text);
        test::write_file(dir / "src/c.txt", "gamma\n");
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // Runs a peer tool in the source folder.
    void tool(const std::vector<std::string>& argv) { must_run(argv, (dir / "src").string()); }
    std::string bytes(const std::string& name) const { return test::read_file(dir / name); }
    void cut(const std::string& from, const std::string& to, size_t size) {
        test::write_file(dir / to, bytes(from).substr(0, size));
    }
    // Flips bits of the byte `offset` after the first `needle` in `from`.
    void flip(const std::string& from, const std::string& to, const std::string& needle, size_t offset) {
        std::string data = bytes(from);
        const size_t pos = data.find(needle);
        ASSERT_NE(pos, std::string::npos) << needle << " in " << from;
        data[pos + offset] ^= 0x21;
        test::write_file(dir / to, data);
    }
    // tpfs in the test's folder, its output lines with the folder's path taken out.
    test::RunResult tpfs(const std::vector<std::string>& args) {
        std::vector<std::string> argv{test::tpfs_exe()};
        argv.insert(argv.end(), args.begin(), args.end());
        test::RunResult r = test::run(argv, dir.str());
        for (std::string* text : {&r.out, &r.err})
            for (size_t p; (p = text->find(dir.str() + "/")) != std::string::npos;)
                text->erase(p, dir.str().size() + 1);
        return r;
    }
    std::set<std::string> files_in(const std::string& folder) const {
        std::set<std::string> out;
        if (!fsys::exists(dir / folder)) return out;
        for (const auto& e : fsys::recursive_directory_iterator(dir / folder))
            if (e.is_regular_file()) out.insert(fsys::relative(e.path(), dir / folder).string());
        return out;
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct Case {
    std::string archive;
    std::function<void(Damaged&)> make;
    std::vector<std::string> test_lines; // tpfs test's output; its exit status is 0 for "ok" alone
    std::set<std::string> extracted;     // what tpfs extract brings out (empty: no extraction run)
    std::vector<std::string> errors;     // tpfs extract's error lines, in order
};

// Each format's sound archive tests "ok"; a cut, a changed byte or a member without its password
// is found and named; extraction names the same members and brings out every other one.
TEST_F(Damaged, TestFindsAndExtractReportsWhatEachFormatCanCheck) {
    for (const char* tool : {"tar", "gzip", "bzip2", "arj", "genisoimage"})
        TP_REQUIRE_TOOL(tool);
    const std::string b_io = "tpfs: cannot extract '%s/b.txt': Input/output error";
    auto io = [&](const std::string& archive) {
        std::string line = b_io;
        return line.replace(line.find("%s"), 2, archive);
    };
    const std::set<std::string> a_c = {"a.txt", "c.txt"};
    const std::vector<Case> cases = {
        {"ok.zip", [](Damaged& t) { t.tool({"zip", "-q", "../ok.zip", "a.txt", "b.txt", "c.txt"}); },
         {"ok.zip: ok"}, {"a.txt", "b.txt", "c.txt"}, {}},
        {"ok.zip/a.txt", [](Damaged&) {}, {"ok.zip/a.txt: not an archive"}, {}, {}},
        {"crc.zip",
         [](Damaged& t) {
             t.tool({"zip", "-q", "-0", "../stored.zip", "a.txt", "b.txt", "c.txt"});
             t.flip("stored.zip", "crc.zip", "BETA-START", 2);
         },
         {"crc.zip/b.txt: damaged: CRC error", "crc.zip: damaged"}, a_c, {io("crc.zip")}},
        {"mixed.zip",
         [](Damaged& t) {
             t.tool({"zip", "-q", "../mixed.zip", "a.txt"});
             t.tool({"zip", "-q", "-P", "secret", "../mixed.zip", "b.txt"});
             t.tool({"zip", "-q", "../mixed.zip", "c.txt"});
         },
         {"mixed.zip/b.txt: not tested: encrypted, and no password was given",
          "mixed.zip: ok as far as tested (1 not tested)"},
         a_c, {"tpfs: cannot extract 'mixed.zip/b.txt': Permission denied"}},
        {"end.zip",
         [](Damaged& t) {
             t.tool({"zip", "-q", "../whole.zip", "a.txt", "b.txt", "c.txt"});
             t.cut("whole.zip", "end.zip", t.bytes("whole.zip").size() / 2);
         },
         {"end.zip: damaged: it cannot be opened as zip"}, {}, {}},
        {"ok.tar", [](Damaged& t) { t.tool({"tar", "-cf", "../ok.tar", "a.txt", "b.txt", "c.txt"}); },
         {"ok.tar: ok"}, {"a.txt", "b.txt", "c.txt"}, {}},
        {"cut.tar",
         [](Damaged& t) {
             t.tool({"tar", "-cf", "../whole.tar", "a.txt", "b.txt", "c.txt"});
             t.cut("whole.tar", "cut.tar", 3 * 512 + 1000); // inside b.txt's data
         },
         {"cut.tar/b.txt: damaged: archive ends inside the member's data", "cut.tar: damaged"}, {"a.txt"},
         {io("cut.tar")}},
        {"ends.tar", // the zero records at the end cut into: as GNU tar, still whole
         [](Damaged& t) {
             t.tool({"tar", "-cf", "../whole.tar", "a.txt", "b.txt", "c.txt"});
             t.cut("whole.tar", "ends.tar", t.bytes("whole.tar").size() - 700);
         },
         {"ends.tar: ok"}, {"a.txt", "b.txt", "c.txt"}, {}},
        {"header.tar",
         [](Damaged& t) {
             t.tool({"tar", "-cf", "../whole.tar", "a.txt", "b.txt", "c.txt"});
             t.flip("whole.tar", "header.tar", "c.txt", 0);
         },
         {"header.tar: damaged: header has bad checksum", "header.tar: damaged"}, {"a.txt", "b.txt"},
         {"tpfs: 'header.tar' is damaged: the members after the damage cannot be extracted: Input/output error"}},
        {"ok.gz",
         [](Damaged& t) {
             t.tool({"gzip", "-k", "b.txt"});
             fsys::rename(t.dir / "src/b.txt.gz", t.dir / "ok.gz");
         },
         {"ok.gz: ok"}, {"b.txt"}, {}},
        {"crc.gz",
         [](Damaged& t) {
             t.tool({"gzip", "-k", "b.txt"});
             fsys::rename(t.dir / "src/b.txt.gz", t.dir / "whole.gz");
             std::string data = t.bytes("whole.gz");
             data[data.size() - 6] ^= 0x55; // the CRC
             test::write_file(t.dir / "crc.gz", data);
         },
         {"crc.gz/b.txt: damaged: incorrect data check", "crc.gz: damaged"}, {}, {io("crc.gz")}},
        {"cut.bz2",
         [](Damaged& t) {
             t.tool({"bzip2", "-k", "b.txt"});
             fsys::rename(t.dir / "src/b.txt.bz2", t.dir / "whole.bz2");
             t.cut("whole.bz2", "cut.bz2", t.bytes("whole.bz2").size() - 20);
         },
         {"cut.bz2/cut: damaged: unexpected end of file", "cut.bz2: damaged"}, {},
         {"tpfs: cannot extract 'cut.bz2/cut': Input/output error"}},
        {"ok.arj", [](Damaged& t) { t.tool({"arj", "a", "-i", "../ok.arj", "a.txt", "b.txt", "c.txt"}); },
         {"ok.arj: ok"}, {"a.txt", "b.txt", "c.txt"}, {}},
        {"cut.arj",
         [](Damaged& t) {
             t.tool({"arj", "a", "-i", "../whole.arj", "a.txt", "b.txt", "c.txt"});
             t.cut("whole.arj", "cut.arj", t.bytes("whole.arj").find("b.txt") + 500);
         },
         {"cut.arj/b.txt: damaged: cut short: the archive ends inside the member", "cut.arj: damaged: archive cut short",
          "cut.arj: damaged"},
         {"a.txt"},
         {io("cut.arj"),
          "tpfs: 'cut.arj' is damaged: the members after the damage cannot be extracted: Input/output error"}},
        {"crc.arj",
         [](Damaged& t) {
             t.tool({"arj", "a", "-i", "-m0", "../stored.arj", "a.txt", "b.txt", "c.txt"});
             t.flip("stored.arj", "crc.arj", "BETA-START", 2);
         },
         {"crc.arj/b.txt: damaged: CRC error", "crc.arj: damaged"}, a_c, {io("crc.arj")}},
        {"cut.iso",
         [](Damaged& t) {
             t.tool({"genisoimage", "-quiet", "-no-pad", "-J", "-o", "../whole.iso", "a.txt", "b.txt"});
             t.cut("whole.iso", "cut.iso", t.bytes("whole.iso").size() - 4096); // b.txt's data is last
         },
         {"cut.iso/b.txt: damaged: data beyond the end of the image", "cut.iso: damaged"}, {"a.txt"},
         {io("cut.iso")}},
        {"notes.txt", [](Damaged& t) { test::write_file(t.dir / "notes.txt", "just text\n"); },
         {"notes.txt: not an archive"}, {}, {}},
        {"src", [](Damaged&) {}, {"src: not an archive"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        c.make(*this);
        const test::RunResult tested = tpfs({"test", c.archive});
        EXPECT_EQ(lines(tested.out), c.test_lines) << tested.err;
        EXPECT_EQ(tested.status, c.test_lines.back().ends_with(": ok") ? 0 : 1);
        if (c.extracted.empty() && c.errors.empty()) continue;
        const std::string out = "out-" + c.archive;
        const test::RunResult x = tpfs({"extract", c.archive, out});
        EXPECT_EQ(lines(x.err), c.errors);
        EXPECT_EQ(x.status, c.errors.empty() ? 0 : 1);
        EXPECT_EQ(files_in(out), c.extracted);
        for (const std::string& name : c.extracted)
            EXPECT_TRUE(test::read_file(dir / out / name) == test::read_file(dir / "src" / name)) << name;
    }
}

// A CP/M directory entry that points past the disk: the file fails (as cpmcp's "block beyond end
// of disk") instead of reading short, and the other files come out.
TEST_F(Damaged, CpmBlockBeyondTheDisk) {
    TP_REQUIRE_TOOL("dskform");
    TP_REQUIRE_TOOL("cpmcp");
    must_run({"dskform", "-type", "edsk", "-format", "cpcdata", at("disk.dsk")});
    must_run({"cpmcp", "-f", "cpcdata", at("disk.dsk"), at("src/b.txt"), at("src/c.txt"), "0:"});
    std::string image = bytes("disk.dsk");
    const size_t entry = image.find(std::string("\0B       TXT", 12));
    ASSERT_NE(entry, std::string::npos);
    image[entry + 16 + 3] = char(0xF0); // the fourth block of B.TXT: past the 180 blocks of the disk
    test::write_file(dir / "bad.dsk", image);
    ASSERT_NE(test::run({"cpmcp", "-f", "cpcdata", at("bad.dsk"), "0:B.TXT", at("peer.txt")}).status, 0);

    const test::RunResult tested = tpfs({"test", "bad.dsk"});
    EXPECT_EQ(lines(tested.out), (std::vector<std::string>{
                                     "bad.dsk/B.TXT: damaged: Attempting to access block beyond end of disk",
                                     "bad.dsk: damaged"}));
    EXPECT_EQ(tested.status, 1);
    const test::RunResult x = tpfs({"extract", "bad.dsk", "out"});
    EXPECT_EQ(lines(x.err), std::vector<std::string>{"tpfs: cannot extract 'bad.dsk/B.TXT': Input/output error"});
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(files_in("out"), std::set<std::string>{"C.TXT"});
    EXPECT_EQ(tpfs({"cat", "bad.dsk/B.TXT"}).status, 1);
    EXPECT_EQ(tpfs({"test", "disk.dsk"}).out, "disk.dsk: ok\n");
}

// A name stored twice (GNU tar -r appends a newer copy; bsdtar carries both into a zip) lists once
// and reads and extracts as its last copy, as GNU tar, bsdtar and unzip extract it.
TEST_F(Damaged, ANameStoredTwiceIsItsLastCopy) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("bsdtar");
    tool({"tar", "-cf", "../twice.tar", "a.txt", "c.txt"});
    test::write_file(dir / "src/a.txt", "alpha, the newer copy\n");
    tool({"tar", "-rf", "../twice.tar", "a.txt"});
    ASSERT_EQ(must_run({"tar", "-tf", at("twice.tar")}).out, "a.txt\nc.txt\na.txt\n");
    must_run({"bsdtar", "-cf", at("twice.zip"), "--format", "zip", "@" + at("twice.tar")});
    fsys::create_directories(dir / "gnu");
    must_run({"tar", "-xf", at("twice.tar"), "-C", at("gnu")});
    ASSERT_EQ(test::read_file(dir / "gnu/a.txt"), "alpha, the newer copy\n");
    for (const std::string archive : {"twice.tar", "twice.zip"}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(tpfs({"ls", "-1", archive + "/"}).out, "a.txt\nc.txt\n");
        EXPECT_EQ(tpfs({"cat", archive + "/a.txt"}).out, "alpha, the newer copy\n");
        const std::string out = "out-" + archive;
        ASSERT_EQ(tpfs({"extract", archive, out}).status, 0);
        EXPECT_EQ(files_in(out), files_in("gnu"));
        EXPECT_EQ(test::read_file(dir / out / "a.txt"), test::read_file(dir / "gnu/a.txt"));
        EXPECT_EQ(tpfs({"test", archive}).out, archive + ": ok\n"); // both copies tested
    }
}

} // namespace
} // namespace tp::fs
