// tpfs over the containers: listing and reading what the real tools made, and `tpfs pack`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "fs/containers/container_test_support.h"
#include "fs/containers/library_container_test_support.h"

namespace tp::fs {
namespace {

using test::kFolder;
using test::must_run;
using test::TreeMap;

// Puts the tpfs executable's path in front of args and passes input as standard input, as the
// --password-stdin pack relies on.
test::RunResult tpfs(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), test::tpfs_exe());
    return test::run(args, {}, input);
}

// "size name" per entry of `tpfs ls -lR`, folders as "dir name/".
std::vector<std::string> listed(const std::string& path) {
    const test::RunResult r = tpfs({"ls", "-lR", path + "/"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string attributes, size, time;
        // Only three whitespace-separated fields are split off. The rest of the line, spaces
        // included, is the name, so "naïve café.txt" stays whole.
        fields >> attributes >> size >> time;
        std::string name;
        std::getline(fields, name);
        // getline keeps the spaces that separate the time from the name, so they are stripped
        // here.
        name.erase(0, name.find_first_not_of(' '));
        // An attributes field starting with 'd' marks a folder, whose size becomes "dir". A folder
        // line turns into "dir docs/" and a 9-byte file into "9 docs/readme.txt".
        out.push_back((attributes[0] == 'd' ? std::string("dir") : size) + " " + name);
    }
    return out;
}

std::vector<std::string> expected_listing(const TreeMap& tree) {
    std::vector<std::string> out;
    for (const auto& [path, content] : tree)
        out.push_back(content == kFolder ? "dir " + path + "/" : std::to_string(content.size()) + " " + path);
    // Sorting by the text after the first space orders entries by path alone. Sizes and "dir" hold
    // no spaces, but names may.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.find(' ') + 1) < b.substr(b.find(' ') + 1);
    });
    return out;
}

// The tree under a folder of the given name.
TreeMap under(const std::string& folder, const TreeMap& tree) {
    // Adds the folder itself and prefixes every path, so "docs/readme.txt" under "src" becomes
    // "src/docs/readme.txt". This is the shape of packing the src folder itself.
    TreeMap out{{folder, kFolder}};
    for (const auto& [path, content] : tree)
        out[folder + "/" + path] = content;
    return out;
}

// gtest builds a fresh fixture for each test, so every test gets its own temporary dir with the
// sample tree under src. at() maps a name into that dir.
struct TpfsContainers : ::testing::Test {
    test::TempDir dir;
    TreeMap tree = test::sample_tree();
    std::string at(const std::string& name) { return (dir / name).string(); }
    std::string src() { return at("src"); }
    void SetUp() override { test::make_tree(dir / "src", tree); }
};

// `tpfs ls -R` lists the names and sizes of the tree the tool archived; `tpfs cat` gives the bytes.
TEST_F(TpfsContainers, ListsAndReadsWhatToolsMade) {
    // Each tool runs inside src with "." or no file list and writes to "../", so members are
    // relative to src and the archive lands where at() finds it.
    const struct {
        const char* tool;
        const char* archive;
        std::vector<std::string> argv;
    } makers[] = {
        {"zip", "a.zip", {"env", "LC_ALL=C.UTF-8", "zip", "-q", "-r", "../a.zip", "."}},
        {"7z", "b.zip", {"env", "LC_ALL=C.UTF-8", "7z", "a", "-tzip", "-bd", "../b.zip", "."}},
        {"bsdtar", "c.zip", {"bsdtar", "--format", "zip", "-cf", "../c.zip", "."}},
        {"tar", "d.tar", {"tar", "-cf", "../d.tar", "."}},
        {"bsdtar", "e.tar", {"bsdtar", "-cf", "../e.tar", "."}},
        {"arj", "f.arj", {"env", "LC_ALL=C.UTF-8", "arj", "a", "-r", "-a1", "-m2", "../f.arj"}},
    };
    const std::vector<std::string> want = expected_listing(tree);
    for (const auto& m : makers) {
        // A missing tool skips that archive, so the test passes with any set of tools, including
        // none.
        if (!test::have_tool(m.tool)) continue;
        must_run(m.argv, src());
        EXPECT_EQ(listed(at(m.archive)), want) << m.archive;
        EXPECT_EQ(tpfs({"cat", at(m.archive) + "/docs/sub/data.bin"}).out, tree["docs/sub/data.bin"])
            << m.archive;
    }
    // A compressed tar shows as a container holding one tar named after the archive without its
    // last suffix, for example g.tar.gz holds g.tar.
    if (test::have_tool("tar")) {
        must_run({"tar", "-czf", "../g.tar.gz", "."}, src());
        EXPECT_EQ(listed(at("g.tar.gz") + "/g.tar"), want);
        must_run({"tar", "-cjf", "../h.tar.bz2", "."}, src());
        EXPECT_EQ(tpfs({"cat", at("h.tar.bz2") + "/h.tar/docs/sub/data.bin"}).out, tree["docs/sub/data.bin"]);
    }
}

TEST_F(TpfsContainers, PackedArchivesPassTheRealTools) {
    // Each named source keeps its own name at the top of the archive, with no src prefix.
    ASSERT_EQ(tpfs({"pack", "zip", at("p.zip"), src() + "/docs", src() + "/Überblick"}).status, 0);
    EXPECT_EQ(listed(at("p.zip")), expected_listing({{"docs", kFolder},
                                                     {"docs/readme.txt", "Read me.\n"},
                                                     {"docs/empty.txt", ""},
                                                     {"docs/sub", kFolder},
                                                     {"docs/sub/data.bin", tree["docs/sub/data.bin"]},
                                                     {"Überblick", kFolder},
                                                     {"Überblick/naïve café.txt", "UTF-8 names\n"}}));
    // Packing the src folder itself makes "src" the top folder.
    ASSERT_EQ(tpfs({"pack", "-1", "zip", at("all.zip"), src()}).status, 0);
    EXPECT_EQ(listed(at("all.zip")), expected_listing(under("src", tree)));
    // The password goes in on stdin with a newline. The unzip and 7z checks below use it without
    // the newline.
    ASSERT_EQ(
        tpfs({"pack", "--password-stdin", "zip", at("secret.zip"), src() + "/docs"}, "open sesame\n").status,
        0);
    ASSERT_EQ(tpfs({"pack", "tar", at("p.tar"), src()}).status, 0);
    ASSERT_EQ(tpfs({"pack", "tgz", at("p.tgz"), src()}).status, 0);
    ASSERT_EQ(tpfs({"pack", "tar.bz2", at("p.tar.bz2"), src()}).status, 0);
    ASSERT_EQ(tpfs({"pack", "gz", at("one.gz"), src() + "/docs/sub/data.bin"}).status, 0);
    ASSERT_EQ(tpfs({"pack", "bz2", at("one.bz2"), src() + "/docs/sub/data.bin"}).status, 0);
    // p.tgz packed the src folder, so the member lies under p.tar/src.
    EXPECT_EQ(tpfs({"cat", at("p.tgz") + "/p.tar/src/docs/sub/data.bin"}).out, tree["docs/sub/data.bin"]);

    if (test::have_tool("unzip")) {
        must_run({"unzip", "-tq", at("p.zip")});
        must_run({"unzip", "-tq", "-P", "open sesame", at("secret.zip")});
    }
    if (test::have_tool("7z")) {
        must_run({"7z", "t", at("all.zip")});
        must_run({"7z", "t", "-popen sesame", at("secret.zip")});
    }
    if (test::have_tool("tar")) {
        must_run({"tar", "-tvf", at("p.tar")});
        // Each tar flavour is extracted, then read back through read_container and compared with
        // the source tree by digest.
        for (const char* name : {"p.tar", "p.tgz", "p.tar.bz2"}) {
            const std::filesystem::path out = dir / (std::string("x-") + name);
            std::filesystem::create_directories(out);
            must_run({"tar", "-xf", at(name), "-C", out.string()});
            test::ContainerRoot root;
            EXPECT_EQ(test::read_container(&root.root, (out / "src").string()), test::digest(tree)) << name;
        }
    }
    if (test::have_tool("gzip")) {
        must_run({"gzip", "-t", at("one.gz")});
        // The .gz and .bz2 files hold one file, so decompressing to stdout must give data.bin's
        // bytes.
        EXPECT_EQ(must_run({"gzip", "-dc", at("one.gz")}).out, tree["docs/sub/data.bin"]);
    }
    if (test::have_tool("bzip2")) {
        must_run({"bzip2", "-t", at("one.bz2")});
        EXPECT_EQ(must_run({"bzip2", "-dc", at("one.bz2")}).out, tree["docs/sub/data.bin"]);
    }
}

TEST_F(TpfsContainers, PackRefusesWhatItCannotDo) {
    test::write_file(dir / "exists.zip", "old");
    // The expected statuses are 1 for an existing target without -f, for a folder into gz and for
    // a missing source, and 2 for two files into gz and for the format "rar".
    EXPECT_EQ(tpfs({"pack", "zip", at("exists.zip"), src()}).status, 1);
    // The refused pack must leave the existing target untouched.
    EXPECT_EQ(test::read_file(dir / "exists.zip"), "old");
    EXPECT_EQ(tpfs({"pack", "gz", at("x.gz"), src() + "/docs"}).status, 1); // a folder into gz
    EXPECT_EQ(tpfs({"pack", "gz", at("x.gz"), src() + "/docs/readme.txt", src() + "/docs/empty.txt"}).status,
              2);
    EXPECT_EQ(tpfs({"pack", "rar", at("x.rar"), src()}).status, 2);
    EXPECT_EQ(tpfs({"pack", "tar", at("x.tar"), src() + "/missing"}).status, 1);
    // The failed runs create no target file.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.gz"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.tar"));
    // With -f the pack replaces exists.zip, and unzip then checks the result.
    EXPECT_EQ(tpfs({"pack", "-f", "zip", at("exists.zip"), src() + "/docs"}).status, 0);
    if (test::have_tool("unzip")) must_run({"unzip", "-tq", at("exists.zip")});
}

// The names in a folder (not below it).
std::set<std::string> names_in(const std::filesystem::path& folder) {
    // Only the direct entries are collected, in a set so order doesn't matter. Comparing the sets
    // shows that no scratch file stays beside the archive.
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

// Every format replaces an archive only with a finished one: a file-size limit that stops the
// new archive midway (as a full disk does; SIGXFSZ ignored, so writes fail with EFBIG) leaves
// the old archive as it was and nothing else behind.
TEST_F(TpfsContainers, ReplacingAnArchiveKeepsTheOldOneUntilTheNewIsComplete) {
    std::string noise(150000, '\0'); // compresses in no format; fits a CP/M image
    // The fixed seed 5 gives the same bytes on every run, and each 32-bit output is truncated to a
    // char.
    std::mt19937 random(5);
    for (char& c : noise)
        c = static_cast<char>(random());
    std::filesystem::create_directories(dir / "in");
    test::write_file(dir / "in" / "big.bin", noise);
    test::write_file(dir / "in" / "small.txt", "small\n");
    // The child tpfs runs inherit this variable, which makes "wcx:tpw" resolve to the test
    // plug-in.
    setenv("TPFS_PLUGINS", test::test_plugin_dir("stream").c_str(), 1);
    const std::pair<const char*, const char*> formats[] = {
        {"zip", "a.zip"},         {"zip-exe", "a.exe"}, {"tar", "a.tar"}, {"tgz", "a.tgz"},
        {"tar.bz2", "a.tar.bz2"}, {"gz", "a.gz"},       {"bz2", "a.bz2"}, {"iso", "a.iso"},
        {"iso.zip", "a.iso.zip"}, {"dsk", "a.dsk"},     {"wcx:tpw", "a.tpw"},
    };
    for (const auto& [format, name] : formats) {
        const std::string archive = at(name);
        // A small archive packed without the limit is the old one that must survive.
        ASSERT_EQ(tpfs({"pack", format, archive, at("in/small.txt")}).status, 0) << format;
        const std::string old = test::read_file(archive);
        const std::set<std::string> before = names_in(dir.path());
        // trap '' XFSZ ignores the signal and ulimit -f 64 caps file size at 64 blocks, far below
        // the 150000 bytes of noise. exec "$@" replaces bash with tpfs, and "-" fills $0.
        const test::RunResult r = test::run({"bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "-",
                                             test::tpfs_exe(), "pack", "-f", format, archive, at("in/big.bin")});
        EXPECT_EQ(r.status, 1) << format << ": " << r.err;
        // The archive must match the old one byte for byte, and the folder's names must be
        // unchanged.
        EXPECT_TRUE(test::read_file(archive) == old) << format;
        EXPECT_EQ(names_in(dir.path()), before) << format;
        // Without the limit the same command replaces it.
        ASSERT_EQ(tpfs({"pack", "-f", format, archive, at("in/big.bin")}).status, 0) << format;
        EXPECT_NE(test::read_file(archive), old) << format;
        EXPECT_EQ(names_in(dir.path()), before) << format;
    }
    unsetenv("TPFS_PLUGINS");

    // The self-extractor builder on its own, over the program made above.
    ASSERT_EQ(tpfs({"pack", "zip", at("big.zip"), at("in/big.bin")}).status, 0);
    const std::string program = test::read_file(dir / "a.exe");
    const std::set<std::string> before = names_in(dir.path());
    const test::RunResult r =
        test::run({"bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "-", test::tpfs_exe(), "makesfx",
                   "/zip=" + at("big.zip"), "/sfx=" + at("a.exe"), "/overwrite", "/nogui"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(test::read_file(dir / "a.exe") == program);
    EXPECT_EQ(names_in(dir.path()), before);
}

// An archive named among its own sources, or lying in a source folder, is left out (as zip does)
// and the run says so; when nothing else is left nothing is written.
TEST_F(TpfsContainers, AnArchiveIsNeverPackedIntoItself) {
    std::filesystem::create_directories(dir / "d");
    test::write_file(dir / "d" / "x.txt", "x\n");
    setenv("TPFS_PLUGINS", test::test_plugin_dir("stream").c_str(), 1);
    for (const char* format : {"zip", "tar", "iso", "wcx:tpw"}) {
        // The archive lies inside the source folder d, named d/a.zip, d/a.tar, d/a.iso or d/a.tpw.
        const std::string archive = at(std::string("d/a.") + (format == std::string("wcx:tpw") ? "tpw" : format));
        ASSERT_EQ(tpfs({"pack", format, archive, at("d/x.txt")}).status, 0) << format;
        const std::string old = test::read_file(archive);

        // With the archive as its only source, nothing is left to pack. The run gives status 1 and
        // "nothing to pack", and the archive stays as it was.
        test::RunResult r = tpfs({"pack", "-f", format, archive, archive});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_NE(r.err.find("nothing to pack"), std::string::npos) << r.err;
        EXPECT_TRUE(test::read_file(archive) == old) << format;

        // "d/" packs the contents of d, so the listing shows "x.txt" at the top. The archive
        // inside d is left out with a message.
        r = tpfs({"pack", "-f", format, archive, at("d") + "/"});
        EXPECT_EQ(r.status, 0) << format << ": " << r.err;
        EXPECT_NE(r.err.find("left out '" + archive + "'"), std::string::npos) << r.err;
        EXPECT_EQ(tpfs({"ls", "-R", archive + "/"}).out, "x.txt\n") << format;
        // The archive is removed so that the next format's "d/" run doesn't find it as a source.
        std::filesystem::remove(archive);
    }
    unsetenv("TPFS_PLUGINS");
    if (test::have_tool("unzip")) {
        ASSERT_EQ(tpfs({"pack", "zip", at("d/b.zip"), at("d/x.txt")}).status, 0);
        // Naming the archive beside x.txt still writes a zip that unzip accepts.
        ASSERT_EQ(tpfs({"pack", "-f", "zip", at("d/b.zip"), at("d/b.zip"), at("d/x.txt")}).status, 0);
        must_run({"unzip", "-tq", at("d/b.zip")});
    }
}

TEST_F(TpfsContainers, DetectsByContent) {
    TP_REQUIRE_TOOL("zip");
    must_run({"zip", "-q", "-r", "../plain.zip", "docs"}, src());
    // The sfx file puts the zip after "MZ" and 3000 bytes, at offset 3002. The pk file only starts
    // with "PK". The test pins the detect output for each of the three.
    test::write_file(dir / "sfx", "MZ" + std::string(3000, '\x90') + test::read_file(dir / "plain.zip"));
    test::write_file(dir / "pk", "PK and nothing of a zip");
    EXPECT_EQ(tpfs({"detect", at("plain.zip")}).out, "0\n");
    EXPECT_EQ(tpfs({"detect", at("sfx")}).out, "1\n");
    EXPECT_EQ(tpfs({"detect", at("pk")}).out, "-1\n");
    // Members are read through the 3002-byte prefix.
    EXPECT_EQ(tpfs({"cat", at("sfx") + "/docs/readme.txt"}).out, "Read me.\n");
}

} // namespace
} // namespace tp::fs
