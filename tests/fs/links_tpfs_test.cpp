// Symbolic links and hostile names end to end: archives that tar, bsdtar and zip made with links and
// with names that reach outside, extracted and copied by tpfs into targets that already hold links,
// and trees full of links packed by tpfs and read back by the same tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fs/containers/container_test_support.h"

namespace {

namespace fsys = std::filesystem;
using tp::test::must_run;
using tp::test::read_file;
using tp::test::RunResult;
using tp::test::TempDir;
using tp::test::write_file;

RunResult tpfs(std::vector<std::string> args, const fsys::path& cwd) {
    args.insert(args.begin(), tp::test::tpfs_exe());
    return tp::test::run(args, cwd.string());
}

// A folder as "path -> link:TEXT | dir | file:CONTENT", links never followed.
std::map<std::string, std::string> snapshot(const fsys::path& top) {
    std::map<std::string, std::string> out;
    if (!fsys::exists(fsys::symlink_status(top))) return out;
    for (auto it = fsys::recursive_directory_iterator(top); it != fsys::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(top).string();
        if (it->is_symlink())
            out[rel] = "link:" + fsys::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "dir";
        else
            out[rel] = "file:" + read_file(it->path());
    }
    return out;
}

// Creates the links of a tree: path -> text.
void make_links(const fsys::path& top, const std::map<std::string, std::string>& links) {
    for (const auto& [path, text] : links)
        fsys::create_symlink(text, top / path);
}

struct Links : ::testing::Test {
    TempDir dir;
    fsys::path at(const std::string& name) const { return dir / name; }
    // An archive `name` made in `folder` by a tool: argv with "ARCHIVE" standing for its path.
    void make(const std::string& folder, const std::string& name, std::vector<std::string> argv) {
        for (std::string& a : argv)
            if (a == "ARCHIVE") a = at(name).string();
        must_run(argv, at(folder).string());
    }
};

// An entry below a link that was already in the target is refused with a message, whichever way
// it comes: extracted from a tar or a zip, copied or moved by tpfs, copied by the panes' engine.
// The rest arrives, nothing lands where the link points, and the exit status says so. The folder
// the user names may itself be a link.
TEST_F(Links, ALinkInTheTargetIsNeverFollowed) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("zip");
    fsys::create_directories(at("mk/sub"));
    write_file(at("mk/sub/file"), "would escape\n");
    write_file(at("mk/top.txt"), "top\n");
    make("mk", "e.tar", {"tar", "-cf", "ARCHIVE", "sub", "top.txt"});
    make("mk", "e.zip", {"zip", "-qr", "ARCHIVE", "sub", "top.txt"});
    const struct {
        std::vector<std::string> args; // the target folder is "tg"
        bool top_arrives;
    } cases[] = {
        {{"extract", "e.tar", "tg"}, true},  {{"extract", "e.zip", "tg"}, true},
        {{"cp", "-r", "e.tar/sub", "tg"}, false}, {{"cp", "-r", "mk/sub", "tg"}, false},
        {{"op", "copy", "mk/sub", "tg/"}, false},
    };
    for (const auto& c : cases) {
        fsys::remove_all(at("tg"));
        fsys::remove_all(at("elsewhere"));
        fsys::create_directories(at("tg"));
        fsys::create_directories(at("elsewhere"));
        fsys::create_directory_symlink(at("elsewhere"), at("tg/sub"));
        const RunResult r = tpfs(c.args, dir.path());
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find("symbolic link in the target is in its way"), std::string::npos) << what << r.err;
        EXPECT_TRUE(fsys::is_empty(at("elsewhere"))) << what;
        EXPECT_TRUE(fsys::is_symlink(at("tg/sub"))) << what;
        EXPECT_EQ(fsys::exists(at("tg/top.txt")), c.top_arrives) << what;
    }

    // The folder the user chose, reached through a link, is used as it is.
    fsys::remove_all(at("elsewhere"));
    fsys::create_directories(at("real"));
    fsys::create_directory_symlink(at("real"), at("chosen"));
    for (const char* archive : {"e.tar", "e.zip"}) {
        ASSERT_EQ(tpfs({"extract", "-f", archive, "chosen"}, dir.path()).status, 0) << archive;
        EXPECT_EQ(read_file(at("real/sub/file")), "would escape\n") << archive;
    }
}

// A link deeper in the target, met on the way to members whose archive names no folder (zip -D)
// or names them all: the folder that would go through it is refused once, for every member below
// it, and nothing lands where the link points.
TEST_F(Links, ALinkInTheMiddleOfAPathIsNeverFollowed) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("zip");
    fsys::create_directories(at("mk/a/b/c"));
    write_file(at("mk/a/b/c/f1"), "one\n");
    write_file(at("mk/a/b/f2"), "two\n");
    write_file(at("mk/a/ok.txt"), "ok\n");
    make("mk", "m.tar", {"tar", "-cf", "ARCHIVE", "a"});
    make("mk", "m.zip", {"zip", "-qr", "ARCHIVE", "a"});
    make("mk", "d.zip", {"zip", "-qrD", "ARCHIVE", "a"});
    for (const char* archive : {"m.tar", "m.zip", "d.zip"}) {
        fsys::remove_all(at("tg"));
        fsys::remove_all(at("elsewhere"));
        fsys::create_directories(at("tg/a"));
        fsys::create_directories(at("elsewhere/c"));
        fsys::create_directory_symlink(at("elsewhere"), at("tg/a/b"));
        const RunResult r = tpfs({"extract", archive, "tg"}, dir.path());
        EXPECT_EQ(r.status, 1) << archive << ": " << r.err;
        const std::string told = "cannot extract '" + at(archive).string() + "/a/b': ";
        EXPECT_EQ(r.err, "tpfs: " + told + "a symbolic link in the target is in its way (never followed)\n")
            << archive;
        EXPECT_EQ(snapshot(at("elsewhere")), (std::map<std::string, std::string>{{"c", "dir"}})) << archive;
        EXPECT_EQ(read_file(at("tg/a/ok.txt")), "ok\n") << archive;
    }
}

// Links that tar and zip stored are made again as links, their text as stored (absolute, dangling,
// pointing up, longer than a tar header holds); a hard link becomes a copy of its member, a hard
// link to a link that link. `stat` shows the text.
TEST_F(Links, LinkMembersAreMadeAgain) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("zip");
    const std::string long_text = std::string(150, 'x') + "/target";
    fsys::create_directories(at("src/sub"));
    write_file(at("src/a.txt"), "alpha\n");
    write_file(at("src/sub/b.txt"), "beta\n");
    make_links(at("src"), {{"rel", "a.txt"},
                           {"abs", "/etc/hostname"},
                           {"dangling", "no/such/file"},
                           {"sub/up", ".."},
                           {"long", long_text}});
    fsys::create_hard_link(at("src/a.txt"), at("src/hard"));
    auto want = snapshot(at("src"));
    make("src", "l.tar", {"tar", "-cf", "ARCHIVE", "."});
    make("src", "l.zip", {"zip", "-qry", "ARCHIVE", "."});
    for (const char* archive : {"l.tar", "l.zip"}) {
        const std::string out = std::string("out-") + archive;
        const RunResult r = tpfs({"extract", archive, out}, dir.path());
        EXPECT_EQ(r.status, 0) << archive << ": " << r.err;
        EXPECT_EQ(snapshot(at(out)), want) << archive;
        EXPECT_NE(tpfs({"stat", std::string(archive) + "/long"}, dir.path()).out.find("link target: " + long_text),
                  std::string::npos)
            << archive;
    }
    // A copy of the folder out of the archive makes the same links.
    ASSERT_EQ(tpfs({"cp", "-r", "l.tar/sub", "copied"}, dir.path()).status, 0);
    EXPECT_EQ(fsys::read_symlink(at("copied/up")).string(), "..");

    // A hard link to a link is that link.
    fsys::create_directories(at("h"));
    make_links(at("h"), {{"soft", "target"}});
    fsys::create_hard_link(at("h/soft"), at("h/hard-to-soft"));
    make("h", "h.tar", {"tar", "-cf", "ARCHIVE", "soft", "hard-to-soft"});
    ASSERT_EQ(tpfs({"extract", "h.tar", "out-h"}, dir.path()).status, 0);
    EXPECT_EQ(snapshot(at("out-h")), (std::map<std::string, std::string>{{"hard-to-soft", "link:target"},
                                                                          {"soft", "link:target"}}));
}

// A link member followed by a member below it: the link is made, the member below it is refused
// and reported, the rest is extracted; nothing lands where the link points.
TEST_F(Links, AMemberBelowALinkMemberIsRefused) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("zip");
    fsys::create_directories(at("m"));
    fsys::create_directories(at("elsewhere"));
    write_file(at("m/ok.txt"), "ok\n");
    make_links(at("m"), {{"lnk", at("elsewhere").string()}});
    make("m", "lnk.tar", {"tar", "-cf", "ARCHIVE", "lnk"});
    make("m", "lnk.zip", {"zip", "-qy", "ARCHIVE", "lnk"});
    fsys::remove(at("m/lnk"));
    fsys::create_directories(at("m/lnk"));
    write_file(at("m/lnk/x"), "escaped\n");
    make("m", "lnk.tar", {"tar", "-rf", "ARCHIVE", "lnk/x", "ok.txt"});
    make("m", "lnk.zip", {"zip", "-q", "ARCHIVE", "lnk/x", "ok.txt"});
    for (const char* archive : {"lnk.tar", "lnk.zip"}) {
        const std::string out = std::string("out-") + archive;
        const RunResult r = tpfs({"extract", archive, out}, dir.path());
        EXPECT_EQ(r.status, 1) << archive;
        EXPECT_NE(r.err.find("lnk"), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(at(out)), (std::map<std::string, std::string>{{"lnk", "link:" + at("elsewhere").string()},
                                                                           {"ok.txt", "file:ok\n"}}))
            << archive;
        EXPECT_TRUE(fsys::is_empty(at("elsewhere"))) << archive;
    }
}

// Members whose names would reach outside the target are each reported, the rest is extracted,
// and the exit status is 1.
TEST_F(Links, NamesOutsideTheTargetAreReported) {
    TP_REQUIRE_TOOL("tar");
    fsys::create_directories(at("n"));
    for (const char* name : {"e1", "e2", "e3", "ok.txt"})
        write_file(at("n") / name, name);
    make("n", "bad.tar",
         {"tar", "-cPf", "ARCHIVE", "--transform=s,^e1,../x,;s,^e2,/abs/y,;s,^e3,a/../../z,", "e1", "e2", "e3",
          "ok.txt"});
    fsys::create_directories(at("deep/out"));
    const RunResult r = tpfs({"extract", "bad.tar", "deep/out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    for (const char* name : {"'../x'", "'/abs/y'", "'a/../../z'"})
        EXPECT_NE(r.err.find(std::string(name) + " of"), std::string::npos) << name << "\n" << r.err;
    EXPECT_EQ(snapshot(at("deep")), (std::map<std::string, std::string>{{"out", "dir"}, {"out/ok.txt", "file:ok.txt"}}));
    EXPECT_FALSE(fsys::exists(at("x")));
    EXPECT_FALSE(fsys::exists(at("deep/x")));
    EXPECT_FALSE(fsys::exists(at("z")));
}

// A tree full of links packs: tar and zip store them as links (as GNU tar and `zip -y` do), and
// the tools extract the same tree again; iso, CP/M and gzip get what the links name, and a link
// that leads nowhere or in a loop is skipped with a warning (exit 1) while the rest is packed.
TEST_F(Links, TreesWithLinksPack) {
    TP_REQUIRE_TOOL("tar");
    TP_REQUIRE_TOOL("unzip");
    fsys::create_directories(at("src/sub"));
    write_file(at("src/a.txt"), "alpha\n");
    write_file(at("src/sub/b.txt"), "beta\n");
    make_links(at("src"), {{"rel", "a.txt"}, {"dangling", "/no/such/file"}, {"to_sub", "sub"}, {"sub/up", ".."}});
    const auto want = snapshot(at("src"));
    for (const char* format : {"tar", "tgz", "zip"}) {
        const std::string archive = std::string("p.") + format;
        const RunResult r = tpfs({"pack", format, archive, "src/"}, dir.path());
        ASSERT_EQ(r.status, 0) << format << ": " << r.err;
        const fsys::path theirs = at(std::string("theirs-") + format), ours = at(std::string("ours-") + format);
        fsys::create_directories(theirs);
        if (std::string(format) == "zip")
            must_run({"unzip", "-q", at(archive).string(), "-d", theirs.string()});
        else
            must_run({"tar", "-xf", at(archive).string(), "-C", theirs.string()});
        EXPECT_EQ(snapshot(theirs), want) << format;
        const std::string inside = std::string(format) == "tgz" ? archive + "/p.tar" : archive;
        ASSERT_EQ(tpfs({"extract", inside, ours.filename().string()}, dir.path()).status, 0) << format;
        EXPECT_EQ(snapshot(ours), want) << format;
    }
    const std::string listing = must_run({"tar", "-tvf", at("p.tar").string()}).out;
    EXPECT_NE(listing.find("dangling -> /no/such/file"), std::string::npos) << listing;
    if (tp::test::have_tool("zipinfo")) {
        const std::string info = must_run({"zipinfo", at("p.zip").string()}).out;
        EXPECT_NE(info.find("lrwxrwxrwx"), std::string::npos) << info;
    }
    if (tp::test::have_tool("bsdtar")) {
        const std::string listed = must_run({"bsdtar", "-tvf", at("p.zip").string()}).out;
        EXPECT_NE(listed.find("rel -> a.txt"), std::string::npos) << listed;
    }

    // The formats without links follow them.
    RunResult r = tpfs({"pack", "iso", "p.iso", "src/"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("skipped symbolic link '" + at("src/dangling").string() + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("src/sub/up"), std::string::npos) << r.err;
    EXPECT_EQ(tpfs({"ls", "-R", "p.iso/"}, dir.path()).out, "a.txt\nrel\nsub/\nsub/b.txt\nto_sub/\nto_sub/b.txt\n");
    EXPECT_EQ(tpfs({"cat", "p.iso/rel"}, dir.path()).out, "alpha\n");
    if (tp::test::have_tool("xorriso")) {
        const std::string found = must_run({"xorriso", "-indev", at("p.iso").string(), "-find", "/", "-type", "f"}).out;
        EXPECT_NE(found.find("/to_sub/b.txt"), std::string::npos) << found;
    }
    ASSERT_EQ(tpfs({"pack", "gz", "rel.gz", "src/rel"}, dir.path()).status, 0);
    EXPECT_EQ(tpfs({"cat", "rel.gz/rel"}, dir.path()).out, "alpha\n");
    ASSERT_EQ(tpfs({"pack", "dsk", "p.dsk", "src/rel", "src/a.txt"}, dir.path()).status, 0);
    EXPECT_EQ(tpfs({"cat", "p.dsk/REL"}, dir.path()).out.substr(0, 6), "alpha\n");
    r = tpfs({"pack", "gz", "dangling.gz", "src/dangling"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing to pack"), std::string::npos) << r.err;
    EXPECT_FALSE(fsys::exists(at("dangling.gz")));
}

} // namespace
