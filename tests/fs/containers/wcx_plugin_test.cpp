/*
 * Exercises the wcx plug-in layer directly, against a test plug-in built in three variants
 * ("ansi", "wide", "stream"), each loaded from its own folder. The tests cover loading and lookup,
 * packing with a progress callback, listing and extracting through WcxArchive, streaming reads,
 * refusals, cancelling, and containing faults. The loaded plug-in list and the streaming switch
 * are process-wide, so the fixture unloads everything and turns streaming off both before and
 * after each test. The test_plugin_stats counters record what the plug-in itself was asked to do,
 * which lets a test count the extraction openings.
 */
#include "fs/containers/wcx_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fs/containers/library_container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

// The test parameter is the variant's name, which test_plugin_dir turns into the folder to load.
class WcxPluginTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        wcx_unload_all();
        wcx_set_streaming(false);
        // Each variant folder holds exactly one plug-in, so it is the one at index 0.
        ASSERT_EQ(wcx_load_folder(test_plugin_dir(GetParam())), 1);
        plugin = wcx_plugin(0);
    }
    void TearDown() override {
        wcx_unload_all();
        wcx_set_streaming(false);
    }
    bool narrow() const { return std::strcmp(GetParam(), "ansi") == 0; }

    TempDir dir;
    WcxPlugin* plugin = nullptr;
};

TEST_P(WcxPluginTest, LoadsWithTheRightEntrySet) {
    EXPECT_EQ(wcx_is_wide(plugin), !narrow());
    EXPECT_EQ(wcx_extension(plugin), "tpw");
    EXPECT_EQ(wcx_file_name(plugin), "tpw.wcx");
    // The extension lookup ignores case, so "TPW" finds the plug-in, and an extension no plug-in
    // serves gives nullptr.
    EXPECT_EQ(wcx_find_extension("TPW"), plugin);
    EXPECT_EQ(wcx_find_extension("zip"), nullptr);
    // The wide variants answer other caps from GetPackerCapsW, which is the entry asked.
    EXPECT_EQ(wcx_caps(plugin), narrow() ? 1 | 4 | 16 : 1 | 4);
    // ConfigurePacker carries no text: a wide plug-in without ConfigurePackerW is configured
    // through it.
    const int before = test_plugin_stats(GetParam()).configured;
    EXPECT_TRUE(wcx_configure(plugin, nullptr));
    EXPECT_EQ(test_plugin_stats(GetParam()).configured, before + 1);
}

TEST_P(WcxPluginTest, PacksListsAndExtracts) {
    const fsys::path src = dir / "src";
    fsys::create_directories(src / "sub");
    // The pattern i * 7 + i / 256 is truncated to a byte and includes zero bytes. For example, i =
    // 300 gives 2100 + 1 = 2101, which is 53 mod 256.
    std::string binary(100000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7 + i / 256);
    write_file(src / "a.txt", "alpha\n");
    write_file(src / "sub" / "b.bin", binary);
    write_file(src / "grüße.txt", "");
    const int64_t mtime = 1600000001; // odd: the DOS time of the 8-bit record keeps even seconds
    struct utimbuf times = {mtime, mtime};
    // Sets both the access and the modification time of a.txt. Only a.txt's times are checked
    // below.
    utime((src / "a.txt").c_str(), &times);

    std::vector<std::pair<std::string, int64_t>> reports;
    const std::string target = (dir / "out.tpw").string();
    // Names are relative to src and list the folder "sub" as well as its member. The callback
    // returns 1 to go on; the cancel test shows that 0 stops the pack.
    ASSERT_EQ(wcx_pack(plugin, target, src.string(), {"a.txt", "sub", "sub/b.bin", "grüße.txt"},
                       [&](const std::string& name, int64_t count) {
                           reports.emplace_back(name, count);
                           return 1;
                       }),
              0);
    // There are three reports, one per file and none for the folder "sub". The sizes reported are
    // the file lengths, for example 6 for "alpha\n".
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::make_pair(src.string() + "/a.txt", int64_t{6}));
    EXPECT_EQ(reports[1], std::make_pair(src.string() + "/sub/b.bin", int64_t{100000}));
    // Nothing of the scratch folder the plug-in wrote into stays.
    EXPECT_EQ(std::distance(fsys::directory_iterator(dir.path()), fsys::directory_iterator()), 2);

    auto archive = WcxArchive::open(target);
    ASSERT_TRUE(archive);
    std::vector<FSEntry> entries;
    ASSERT_EQ(archive->list(&entries), 0);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].size, 6);
    // The ansi record loses the odd second, so 1600000001 reads back as 1600000000. The wide
    // variants keep it exactly.
    EXPECT_EQ(entries[0].mtime, narrow() ? mtime - 1 : mtime);
    EXPECT_EQ(entries[0].ctime, entries[0].mtime);
    EXPECT_FALSE(entries[0].unix_layout);
    EXPECT_EQ(entries[1].name, "sub");
    EXPECT_TRUE(entries[1].is_directory());
    EXPECT_EQ(entries[2].name, "sub/b.bin");
    EXPECT_EQ(entries[2].size, 100000);
    EXPECT_EQ(entries[3].name, "grüße.txt");

    // Listing order: one open for extraction. Reverse order: one open per member.
    const int opens = test_plugin_stats(GetParam()).extract;
    // Members 0, 2 and 3 go forward, so a single extraction opening serves all three.
    for (int n : {0, 2, 3}) {
        const std::string out = (dir / ("x" + std::to_string(n))).string();
        FSEntry e;
        ASSERT_EQ(archive->extract(n, out, &e), 0) << n;
        EXPECT_EQ(e.name, entries[static_cast<size_t>(n)].name);
    }
    EXPECT_EQ(archive->extraction_opens(), 1);
    EXPECT_EQ(test_plugin_stats(GetParam()).extract, opens + 1);
    EXPECT_EQ(read_file(dir / "x0"), "alpha\n");
    EXPECT_EQ(read_file(dir / "x2"), binary);
    EXPECT_EQ(read_file(dir / "x3"), "");
    // Going backward forces a reopen for each member, so the opening count rises from 1 to 4.
    for (int n : {3, 2, 0})
        ASSERT_EQ(archive->extract(n, (dir / ("y" + std::to_string(n))).string(), nullptr), 0);
    EXPECT_EQ(archive->extraction_opens(), 4);
    EXPECT_EQ(read_file(dir / "y2"), binary);

    // A folder is not a file: nothing is extracted.
    EXPECT_EQ(archive->extract(1, (dir / "folder").string(), nullptr), -1);
    EXPECT_FALSE(fsys::exists(dir / "folder"));
    EXPECT_EQ(archive->extract(9, (dir / "none").string(), nullptr), -1);
}

TEST_P(WcxPluginTest, StreamingVariantReadsWholeMembers) {
    // write_tpw builds the archive without the plug-in. The second member is 70000 bytes long.
    write_tpw(dir / "s.tpw", {{"one", "first"}, {"two", std::string(70000, 'z')}});
    wcx_set_streaming(true);
    auto archive = WcxArchive::open((dir / "s.tpw").string());
    ASSERT_TRUE(archive);
    const int opens = test_plugin_stats(GetParam()).extract;
    FSEntry e;
    // Extracting member 1 before member 0 means going back.
    ASSERT_EQ(archive->extract(1, (dir / "b").string(), &e), 0);
    ASSERT_EQ(archive->extract(0, (dir / "a").string(), nullptr), 0);
    EXPECT_EQ(read_file(dir / "a"), "first");
    EXPECT_EQ(read_file(dir / "b"), std::string(70000, 'z'));
    EXPECT_EQ(e.name, "two");
    EXPECT_EQ(e.size, 70000);
    // Only the wide set with the streaming entries streams; the others go the forward way and
    // reopen when going back.
    const bool streams = std::strcmp(GetParam(), "stream") == 0;
    // The streaming variant manages with one opening. The others need a second one to return to
    // member 0.
    EXPECT_EQ(archive->extraction_opens(), streams ? 1 : 2);
    EXPECT_EQ(test_plugin_stats(GetParam()).extract, opens + (streams ? 1 : 2));
}

TEST_P(WcxPluginTest, RefusesFilesItCannotHandle) {
    write_file(dir / "plain.txt", "not an archive");
    errno = 0;
    // A plain file that is no archive and a missing file are both refused.
    EXPECT_FALSE(WcxArchive::open((dir / "plain.txt").string()));
    EXPECT_FALSE(WcxArchive::open((dir / "missing.tpw").string()));
}

TEST_P(WcxPluginTest, CancelledPackLeavesTheTargetAsItWas) {
    write_file(dir / "f1", "one");
    write_file(dir / "f2", "two");
    write_file(dir / "out.tpw", "previous content");
    errno = 0;
    // A callback that returns 0 cancels the pack, which gives -1 with ECANCELED. The old target
    // stays, only f1, f2 and out.tpw remain, and cancelling does not mark the plug-in broken.
    EXPECT_EQ(wcx_pack(plugin, (dir / "out.tpw").string(), dir.str(), {"f1", "f2"},
                       [](const std::string&, int64_t) { return 0; }),
              -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(read_file(dir / "out.tpw"), "previous content");
    EXPECT_EQ(std::distance(fsys::directory_iterator(dir.path()), fsys::directory_iterator()), 3);
    EXPECT_FALSE(wcx_is_broken(plugin));
}

// A plug-in that faults or throws fails the call; it is not called again and leaves nothing
// half-written behind.
TEST_P(WcxPluginTest, ContainsFaultsAndExceptions) {
    // The test plug-in faults on one of these member names and throws on the other. The plug-in is
    // reloaded each round because the previous round left it broken.
    for (const char* bad : {"crash.bin", "throw.bin"}) {
        SCOPED_TRACE(bad);
        wcx_unload_all();
        ASSERT_EQ(wcx_load_folder(test_plugin_dir(GetParam())), 1);
        plugin = wcx_plugin(0);
        TempDir work;
        write_file(work / "ok.txt", "fine");
        write_file(work / bad, std::string(5000, 'c'));
        write_file(work / "out.tpw", "previous");
        errno = 0;
        EXPECT_EQ(wcx_pack(plugin, (work / "out.tpw").string(), work.str(), {"ok.txt", bad},
                           [](const std::string&, int64_t) { return 1; }),
                  -1);
        // The fault shows up as EIO and marks the plug-in broken. The target keeps "previous", and
        // work still holds just its three files.
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(wcx_is_broken(plugin));
        EXPECT_EQ(read_file(work / "out.tpw"), "previous");
        EXPECT_EQ(std::distance(fsys::directory_iterator(work.path()), fsys::directory_iterator()), 3);

        // Extraction, with a fresh copy of the plug-in list.
        wcx_unload_all();
        ASSERT_EQ(wcx_load_folder(test_plugin_dir(GetParam())), 1);
        plugin = wcx_plugin(0);
        write_tpw(work / "bad.tpw", {{"good", "data"}, {bad, std::string(5000, 'x')}});
        auto archive = WcxArchive::open((work / "bad.tpw").string());
        ASSERT_TRUE(archive);
        // The good member extracts before the fault. Once the bad member has failed without
        // creating a target, the broken plug-in refuses even the good member and any new open of
        // the archive.
        ASSERT_EQ(archive->extract(0, (work / "good").string(), nullptr), 0);
        EXPECT_EQ(archive->extract(1, (work / "target").string(), nullptr), -1);
        EXPECT_FALSE(fsys::exists(work / "target"));
        EXPECT_TRUE(wcx_is_broken(plugin));
        EXPECT_EQ(archive->extract(0, (work / "again").string(), nullptr), -1);
        EXPECT_FALSE(WcxArchive::open((work / "bad.tpw").string()));
    }
}

// Each TEST_P runs once for each of the three variants.
INSTANTIATE_TEST_SUITE_P(Variants, WcxPluginTest, ::testing::Values("ansi", "wide", "stream"));

TEST(WcxPluginList, SkipsIncompleteLibrariesAndHoldsAtMost128) {
    wcx_unload_all();
    // The "broken" folder and a missing folder both load nothing.
    EXPECT_EQ(wcx_load_folder(test_plugin_dir("broken")), 0);
    EXPECT_EQ(wcx_load_folder("/nonexistent-folder"), 0);
    // The same library can be added repeatedly. After 130 loads the list stops at kWcxMaxPlugins,
    // and that index is past the end.
    for (int i = 0; i < 130; ++i)
        wcx_load_folder(test_plugin_dir("ansi"));
    EXPECT_EQ(wcx_count(), kWcxMaxPlugins);
    EXPECT_EQ(wcx_plugin(kWcxMaxPlugins), nullptr);
    wcx_unload_all();
    EXPECT_EQ(wcx_count(), 0u);
}

TEST(WcxPluginList, WideSetRefusesNamesThatAreNotUtf8) {
    wcx_unload_all();
    ASSERT_EQ(wcx_load_folder(test_plugin_dir("wide")), 1);
    TempDir dir;
    // The lone byte 0xE9 is not valid UTF-8, so the wide set cannot convert the name. The pack
    // then fails with EILSEQ and writes no target.
    const std::string bad = "caf\xE9";
    write_file(dir / bad, "x");
    errno = 0;
    EXPECT_EQ(wcx_pack(wcx_plugin(0), (dir / "o.tpw").string(), dir.str(), {bad},
                       [](const std::string&, int64_t) { return 1; }),
              -1);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_FALSE(fsys::exists(dir / "o.tpw"));
    wcx_unload_all();
}

TEST(WcxNames, Utf16Conversions) {
    std::u16string w;
    // The emoji takes four UTF-8 bytes and becomes a UTF-16 surrogate pair; the round trip
    // restores it.
    ASSERT_TRUE(wcx_utf8_to_utf16("a/é/😀", &w));
    EXPECT_EQ(w, u"a/é/😀");
    EXPECT_EQ(wcx_utf16_to_utf8(w.c_str(), 260), "a/é/😀");
    // An unpaired high surrogate turns into U+FFFD, the bytes EF BF BD, between "a" and "b".
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(wcx_utf16_to_utf8(lone, 260), "a\xEF\xBF\xBD"
                                            "b");
    const char16_t unterminated[3] = {u'x', u'y', u'z'};
    // The second argument caps the number of code units read, so 2 yields "xy" from a buffer with
    // no terminator.
    EXPECT_EQ(wcx_utf16_to_utf8(unterminated, 2), "xy");
}

} // namespace
} // namespace tp::fs
