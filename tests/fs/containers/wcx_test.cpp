/*
 * Tests kWcxClass as a driver of the file-system layer, using the wide or stream test plug-in.
 * Packing goes through mount_path with kOpenNew followed by the class's pack, and reading goes
 * through mount, read_container and read_through. The tests check how the reading order affects
 * openings, that faults and process kills end up in a helper, that the plug-in's own test
 * operation is used, and tpfs commands that use plug-ins. The fixture loads the wide plug-in
 * before each test and unloads all plug-ins afterwards. ContainerRoot supplies the host driver and
 * the temporary folder whose "wcx" subfolder must be empty after each run.
 */
#include <gtest/gtest.h>

#include "fs/classes.h"
#include "fs/containers/library_container_test_support.h"
#include "fs/containers/wcx_plugin.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

class Wcx : public ::testing::Test {
  protected:
    void SetUp() override {
        wcx_unload_all();
        ASSERT_EQ(wcx_load_folder(test_plugin_dir("wide")), 1);
    }
    void TearDown() override { wcx_unload_all(); }

    // Packs `names` of `src` into `target` through the pack target driver.
    int pack(const fsys::path& target, const fsys::path& src, std::vector<std::string>* begun = nullptr) {
        // The "tpw" argument picks the plug-in by extension. A null driver is reported as -1.
        FSDriver* d = kWcxClass.mount_path(&root.root, root.host(), target.string(), kOpenNew, "tpw");
        if (!d) return -1;
        FSTreeList list;
        EXPECT_EQ(list_tree(root.host(), src.string(), &list), 0);
        FSCopyParams params;
        params.user = begun;
        // file_begin records each source path through params.user. The driver is released whatever
        // pack returns.
        params.file_begin = [](const std::string& source, const std::string&, int64_t, void* user) {
            if (user) static_cast<std::vector<std::string>*>(user)->push_back(source);
        };
        const int r = d->cls->pack(d, root.host(), src.string(), &list, &params);
        driver_release(&d);
        return r;
    }

    ContainerRoot root;
    TempDir dir;
};

TEST_F(Wcx, PacksAndReadsThroughTheLayer) {
    const TreeMap tree = {
        {"docs", kFolder},         {"docs/readme.txt", "Read me.\n"},
        {"docs/sub", kFolder},     {"docs/sub/data.bin", sample_tree().at("docs/sub/data.bin")},
        {"empty folder", kFolder}, {"top.txt", "top\n"}};
    make_tree(dir / "src", tree);
    std::vector<std::string> begun;
    const fsys::path target = dir / "out.tpw";
    ASSERT_EQ(pack(target, dir / "src", &begun), 0);
    // The sort makes the check independent of call order. Only files are reported, with paths
    // relative to src.
    std::sort(begun.begin(), begun.end());
    EXPECT_EQ(begun, (std::vector<std::string>{"docs/readme.txt", "docs/sub/data.bin", "top.txt"}));

    // Reading the archive back must give the whole tree, including "empty folder". It must be
    // detected as kTypePlugin, and no scratch files may stay.
    EXPECT_EQ(read_container(&root.root, target.string()), digest(tree));
    EXPECT_EQ(detect_path(&root.root, target.string()), kTypePlugin);
    EXPECT_EQ(count_under(root.temp.path() / "wcx"), 0u);

    // Members read in listing order take one pass; in reverse order one opening each. The
    // plug-in's counts are watched in this process, where the helper is served for this.
    ScopedInProcessHelper here;
    FSDriver* d = mount(&root.root, target.string());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cls, &kWcxClass);
    EXPECT_EQ(d->cls->make_dir(d, "x", kTimeAllOnes), 0);
    // A mounted archive can't create a file, and pack on it returns -1.
    EXPECT_FALSE(d->cls->open_file(d, "top.txt", kOpenNew, nullptr));
    FSTreeList list;
    ASSERT_EQ(list_tree(root.host(), (dir / "src").string(), &list), 0);
    EXPECT_EQ(d->cls->pack(d, root.host(), (dir / "src").string(), &list, nullptr), -1);
    std::vector<std::string> files; // in the archive's order
    {
        auto archive = WcxArchive::open(target.string());
        ASSERT_TRUE(archive);
        std::vector<FSEntry> members;
        ASSERT_EQ(archive->list(&members), 0);
        for (const FSEntry& e : members)
            if (!e.is_directory()) files.push_back(e.name);
    }
    ASSERT_EQ(files.size(), 3u);
    auto read_all = [&](const std::vector<std::string>& order) {
        const int before = test_plugin_stats("wide").extract;
        for (const std::string& path : order) {
            FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
            EXPECT_TRUE(f) << path;
            if (f) {
                EXPECT_EQ(f->ops->length(f), static_cast<int64_t>(tree.at(path).size()));
                file_close(&f);
            }
        }
        return test_plugin_stats("wide").extract - before;
    };
    // Three files read in listing order cost one extraction. Read in reverse, they cost one each,
    // so 3.
    EXPECT_EQ(read_all(files), 1);
    EXPECT_EQ(read_all(std::vector<std::string>(files.rbegin(), files.rend())), 3);
    driver_release(&d);
}

// A plug-in that faults while packing leaves no target; one that faults while extracting gives no
// file and leaves nothing in the temporary folder.
TEST_F(Wcx, FaultingPlugInLeavesNothingBehind) {
    make_tree(dir / "src", {{"ok.txt", "fine"}, {"crash.bin", std::string(9000, 'c')}});
    errno = 0;
    // The fault leaves no target. count_under counts src, ok.txt and crash.bin, so 3.
    EXPECT_EQ(pack(dir / "out.tpw", dir / "src"), -1);
    EXPECT_FALSE(fsys::exists(dir / "out.tpw"));
    EXPECT_EQ(count_under(dir.path()), 3u);

    // The plug-in is broken after the fault, so a fresh load is needed before reading.
    wcx_unload_all();
    ASSERT_EQ(wcx_load_folder(test_plugin_dir("wide")), 1);
    write_tpw(dir / "bad.tpw", {{"good.txt", "good"}, {"crash.bin", std::string(9000, 'x')}});
    EXPECT_EQ(read_through(&root.root, (dir / "bad.tpw" / "good.txt").string()), "good");
    // A failed read comes back as text beginning "<error".
    EXPECT_EQ(read_through(&root.root, (dir / "bad.tpw" / "crash.bin").string()).rfind("<error", 0), 0u);
    EXPECT_EQ(count_under(root.temp.path() / "wcx"), 0u);
}

// A plug-in that kills the process it runs in takes only the helper along: that member fails with
// a message, and the next member is read through a fresh helper.
TEST_F(Wcx, PlugInThatKillsItsProcessFailsOneMember) {
    // The plug-in kills its process on reading kill.bin. The members before and after it must
    // still read.
    write_tpw(dir / "k.tpw",
              {{"good.txt", "good"}, {"kill.bin", std::string(9000, 'k')}, {"after.txt", "after"}});
    FSDriver* d = mount(&root.root, (dir / "k.tpw").string());
    ASSERT_TRUE(d);
    ASSERT_EQ(d->cls, &kWcxClass);
    ScopedDiagnostics said(&root.root);
    EXPECT_EQ(read_file_of(d, "good.txt"), "good");
    // The failing member reports an I/O error, and the diagnostics name the archive path and the
    // member.
    EXPECT_EQ(read_file_of(d, "kill.bin").rfind("<error: open Input/output error", 0), 0u);
    EXPECT_NE(said.text().find("wcx: " + (dir / "k.tpw").string() +
                               "/kill.bin: the packer plug-in crashed reading this member ("),
              std::string::npos)
        << said.text();
    // A fresh helper serves after.txt and a second read of good.txt.
    EXPECT_EQ(read_file_of(d, "after.txt"), "after");
    EXPECT_EQ(read_file_of(d, "good.txt"), "good");
    driver_release(&d);
    EXPECT_EQ(count_under(root.temp.path() / "wcx"), 0u);

    // Packing: the target stays as it was, and nothing is left beside it.
    make_tree(dir / "src", {{"ok.txt", "fine"}, {"kill.bin", std::string(9000, 'k')}});
    fsys::create_directories(dir / "out");
    write_file(dir / "out" / "p.tpw", "previous");
    // The pack fails with EIO, p.tpw keeps "previous", and "out" holds only p.tpw.
    EXPECT_EQ(pack(dir / "out" / "p.tpw", dir / "src"), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(read_file(dir / "out" / "p.tpw"), "previous");
    EXPECT_EQ(count_under(dir / "out"), 1u);
    EXPECT_NE(said.text().find((dir / "out" / "p.tpw").string() +
                               ": the packer plug-in crashed while packing ("),
              std::string::npos)
        << said.text();
}

// The plug-in's own test of each member (the test operation of ProcessFile): an archive cut short
// inside a member's data is damaged, and the member is named.
TEST_F(Wcx, TestAsksThePlugIn) {
    write_tpw(dir / "t.tpw", {{"a.txt", "alpha"}, {"b.txt", std::string(5000, 'b')}});
    std::string bytes = read_file(dir / "t.tpw");
    // Dropping the last 100 bytes cuts into b.txt's 5000 bytes of data.
    write_file(dir / "cut.tpw", bytes.substr(0, bytes.size() - 100));
    for (const auto& [name, sound] : {std::pair{"t.tpw", true}, std::pair{"cut.tpw", false}}) {
        SCOPED_TRACE(name);
        FSDriver* d = mount(&root.root, (dir / name).string());
        ASSERT_TRUE(d);
        ASSERT_EQ(d->cls, &kWcxClass);
        ScopedDiagnostics said(&root.root);
        // The test returns 1 for the sound archive and 0 for the cut one, which also gets a
        // message naming b.txt.
        EXPECT_EQ(d->cls->test(d, nullptr), sound ? 1 : 0);
        EXPECT_EQ(said.text(), sound ? "" : "wcx: " + (dir / name).string() + "/b.txt: archive is damaged\n");
        driver_release(&d);
    }
}

TEST_F(Wcx, PackTargetsNeedAPlugInAndLocalFolders) {
    // No plug-in serves "zzz", so there is no driver and errno is ENOENT.
    EXPECT_FALSE(kWcxClass.mount_path(&root.root, root.host(), (dir / "o.zzz").string(), kOpenNew, "zzz"));
    EXPECT_EQ(errno, ENOENT);
    make_tree(dir / "src", {{"a.txt", "a"}});
    FSDriver* d =
        kWcxClass.mount_path(&root.root, root.host(), (dir / "o.tpw").string(), kOpenNew, "tpw.wcx");
    ASSERT_TRUE(d);
    FSTreeList empty;
    // An empty tree list fails the pack and creates no file.
    EXPECT_EQ(d->cls->pack(d, root.host(), (dir / "src").string(), &empty, nullptr), -1);
    EXPECT_FALSE(fsys::exists(dir / "o.tpw"));
    driver_release(&d);
}

// tpfs packs through a plug-in and reads all five kinds of this family.
TEST_F(Wcx, TpfsPacksAndReadsThem) {
    TP_REQUIRE_TOOL("gcab");
    TP_REQUIRE_TOOL("msibuild");
    TP_REQUIRE_TOOL("gsf");
    make_tree(dir / "src", {{"a.txt", "alpha\n"}, {"sub/b.txt", "beta\n"}, {"skip.txt", "not packed"}});
    setenv("TPFS_PLUGINS", test_plugin_dir("stream").c_str(), 1);
    setenv("TPFS_CLASSES", "+winss", 1);
    auto tpfs = [](std::vector<std::string> args) {
        args.insert(args.begin(), tpfs_exe());
        return run(args);
    };
    const std::string src = (dir / "src").string();
    const std::string out = (dir / "out.tpw").string();
    // With -v, stderr names each packed file, including sub/b.txt, which comes from packing the
    // folder.
    RunResult r = tpfs({"pack", "-v", "wcx:tpw", out, src + "/a.txt", src + "/sub"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("sub/b.txt"), std::string::npos);
    // Each of these fails with status 1: an existing target given without -f, the unknown plug-in
    // "nope", and the missing source "other".
    EXPECT_EQ(tpfs({"pack", "wcx:tpw", out, src + "/a.txt"}).status, 1); // exists, no -f
    EXPECT_EQ(tpfs({"pack", "wcx:nope", (dir / "x.nope").string(), src + "/a.txt"}).status, 1);
    EXPECT_EQ(
        tpfs({"pack", "wcx:tpw", (dir / "y.tpw").string(), src + "/a.txt", (dir / "other").string()}).status,
        1);
    // Folders show with a trailing slash, and the paths are relative to the packed sources.
    EXPECT_EQ(tpfs({"ls", "-R", out + "/"}).out, "a.txt\nsub/\nsub/b.txt\n");
    EXPECT_EQ(tpfs({"cat", out + "/sub/b.txt"}).out, "beta\n");
    EXPECT_EQ(tpfs({"detect", out}).out, "12\n");

    // Archives made by gcab, msibuild and gsf, plus a rar fixture, are all read through tpfs cat.
    must_run({"gcab", "-c", (dir / "c.cab").string(), "a.txt"}, src);
    EXPECT_EQ(tpfs({"cat", (dir / "c.cab" / "a.txt").string()}).out, "alpha\n");
    const std::string msi = (dir / "t.msi").string();
    must_run(
        {"msibuild", msi, "-s", "title", "author", "keywords", "{11111111-2222-3333-4444-555555555555}"});
    must_run({"msibuild", msi, "-a", "Alpha", src + "/a.txt"});
    EXPECT_EQ(tpfs({"cat", msi + "/Alpha"}).out, "alpha\n");
    must_run({"gsf", "createole", (dir / "t.ole").string(), "a.txt"}, src);
    EXPECT_EQ(tpfs({"cat", (dir / "t.ole" / "a.txt").string()}).out, "alpha\n");
    EXPECT_EQ(tpfs({"cat", fixtures_dir() + "/rar/test_read_format_rar5_fileattr.rar/readonly.txt"}).out,
              "12345678 \r\n");
    // The environment is restored so that later tests see neither setting.
    unsetenv("TPFS_PLUGINS");
    unsetenv("TPFS_CLASSES");
}

} // namespace
} // namespace tp::fs
