// The compress types and the rules applied before anything is written.
#include <gtest/gtest.h>

#include "archive/engine/compress_types.h"
#include "fs/classes.h"

namespace tp::archive {
namespace {

// Each type's index is its position in this table, so the loop also checks the order. The plug-in
// row has no fixed extension, so a null ext skips that comparison.
TEST(CompressTypes, ElevenTypesInIndexOrder) {
    const struct {
        const char* radio;
        const char* ext;
        const char* panel;
        const char* format;
    } want[kCompressTypeCount] = {
        {"zip", "zip", "panel_compress_zip", "zip"},
        {"zip exe", "zip.exe", "panel_compress_zipexe", "zip-exe"},
        {"iso", "iso", "panel_compress_iso", "iso"},
        {"iso.zip", "iso.zip", "panel_compress_isozip", "iso.zip"},
        {"gz", "gz", "panel_compress_gzip", "gz"},
        {"tar", "tar", "panel_compress_tar", "tar"},
        {"tar.gz", "tar.gz", "panel_compress_tgz", "tar.gz"},
        {"bz2", "bz2", "panel_compress_bzip", "bz2"},
        {"tar.bz2", "tar.bz2", "panel_compress_tbz", "tar.bz2"},
        {"dsk", "dsk", "panel_compress_dsk", "dsk"},
        {"plugin", nullptr, "panel_compress_wcx", "wcx:7z"},
    };
    // For every type, the format name must map back to the same index, so compress_format_name and
    // compress_type_of_format stay inverse. Given "7z", the plug-in type yields "wcx:7z", which
    // parses back to the plug-in index.
    for (int t = 0; t < kCompressTypeCount; ++t) {
        const CompressTypeInfo& info = compress_type_info(t);
        EXPECT_STREQ(info.radio_text, want[t].radio) << t;
        EXPECT_STREQ(info.panel, want[t].panel) << t;
        if (want[t].ext) {
            EXPECT_STREQ(info.extension, want[t].ext) << t;
        }
        EXPECT_EQ(compress_format_name(t, "7z"), want[t].format);
        std::string ext;
        EXPECT_EQ(compress_type_of_format(want[t].format, &ext), t);
    }
    // The plug-in's extension is whatever plug-in name it is given, "7z" here.
    EXPECT_EQ(compress_extension(kCompressPlugin, "7z"), "7z");
    // Only format names parse. "wcx:" with no plug-in name, the radio text "zip exe" and the word
    // "plugin" all give -1.
    EXPECT_EQ(compress_type_of_format("wcx:", nullptr), -1);
    EXPECT_EQ(compress_type_of_format("zip exe", nullptr), -1);
    EXPECT_EQ(compress_type_of_format("plugin", nullptr), -1);
    // The nested types: the outer class carries the inner one.
    EXPECT_EQ(compress_type_info(kCompressIsoZip).outer, &fs::kZipClass);
    EXPECT_EQ(compress_type_info(kCompressIsoZip).inner, &fs::kIsoClass);
    EXPECT_EQ(compress_type_info(kCompressTarGz).inner, &fs::kTarClass);
    EXPECT_EQ(compress_type_info(kCompressTarBz2).outer, &fs::kBzipClass);
}

TEST(CompressTypes, OkRulesAndTheRememberedType) {
    const CompressSelection one_file{1, false}, one_folder{1, true}, two_files{2, false}, mixed{3, true};
    // With the mixed selection (three items, one a folder) and the third argument false, every
    // type is enabled except zip exe, plugin, gz, bz2 and dsk.
    for (int t = 0; t < kCompressTypeCount; ++t) {
        const bool local_only = t == kCompressZipExe || t == kCompressPlugin;
        // "zip exe" and "plugin" need the other pane on the local disk (not FTP, not an archive).
        EXPECT_EQ(compress_ok_enabled(t, mixed, false),
                  !local_only && t != kCompressGz && t != kCompressBz2 && t != kCompressDsk)
            << t;
    }
    // gz and bz2 take exactly one file. A single file passes, but two files or a single folder do
    // not, even with the third argument true.
    for (int t : {kCompressGz, kCompressBz2}) {
        EXPECT_TRUE(compress_ok_enabled(t, one_file, true));
        EXPECT_FALSE(compress_ok_enabled(t, two_files, true));
        EXPECT_FALSE(compress_ok_enabled(t, one_folder, true));
    }
    // dsk takes several plain files but refuses the three-item selection that contains a folder.
    // With the third argument true, zip exe is enabled for that same selection.
    EXPECT_TRUE(compress_ok_enabled(kCompressDsk, two_files, true));
    EXPECT_FALSE(compress_ok_enabled(kCompressDsk, mixed, true));
    EXPECT_TRUE(compress_ok_enabled(kCompressZipExe, mixed, true));

    // The remembered type is kept when its OK rule passes for the selection; otherwise it falls
    // back to zip. Indices outside 0..10, such as 11 and -1, also give zip.
    EXPECT_EQ(compress_initial_type(kCompressGz, one_file), kCompressGz);
    EXPECT_EQ(compress_initial_type(kCompressGz, two_files), kCompressZip);
    EXPECT_EQ(compress_initial_type(kCompressBz2, one_folder), kCompressZip);
    EXPECT_EQ(compress_initial_type(kCompressDsk, two_files), kCompressDsk);
    EXPECT_EQ(compress_initial_type(kCompressDsk, mixed), kCompressZip);
    EXPECT_EQ(compress_initial_type(kCompressTarBz2, mixed), kCompressTarBz2);
    EXPECT_EQ(compress_initial_type(11, one_file), kCompressZip);
    EXPECT_EQ(compress_initial_type(-1, one_file), kCompressZip);
}

// The list is a flat array linked by index. Entry 0 "a" has next sibling 1, the folder "d", whose
// first child is entry 2 "inner". Only the top level counts as items, giving two items, one a
// folder.
TEST(CompressTypes, SelectionOfAListedTree) {
    fs::FSTreeList list(3);
    list[0].entry.name = "a";
    list[0].next_sibling = 1;
    list[1].entry.name = "d";
    list[1].entry.attributes = fs::kAttrDirectory;
    list[1].first_child = 2;
    list[2].entry.name = "inner";
    list[2].entry.size = 7;
    const CompressSelection s = compress_selection(list);
    EXPECT_EQ(s.items, 2);
    EXPECT_TRUE(s.has_folder);
    // An empty list gives zero items.
    EXPECT_EQ(compress_selection({}).items, 0);
    // compress_stats walks the whole tree: a (5) and inner (7) make two files totalling 12, the
    // largest being 7, and d is the one folder.
    list[0].entry.size = 5;
    const fs::FSTreeStats st = compress_stats(list);
    EXPECT_EQ(st.files, 2);
    EXPECT_EQ(st.folders, 1);
    EXPECT_EQ(st.total_size, 12);
    EXPECT_EQ(st.largest_file, 7);
}

// A trailing known extension, in any case, is replaced; so is the previous type's own extension,
// such as the plug-in's "7z". Any other extension stays and the new one is appended. For
// x.y.iso.zip only the compound iso.zip goes. A path ending in a slash is left unchanged, and a
// bare ".zip" counts as the name, so ".tar" is added.
TEST(CompressTypes, TheExtensionFollowsTheFormat) {
    const struct {
        const char* target;
        const char* ext;
        const char* previous;
        const char* want;
    } cases[] = {
        {"/home/u/backup", "zip", "", "/home/u/backup.zip"},
        {"/home/u/backup.zip", "tar.gz", "zip", "/home/u/backup.tar.gz"},
        {"/home/u/backup.tar.gz", "gz", "tar.gz", "/home/u/backup.gz"},
        {"/home/u/backup.TAR.GZ", "zip.exe", "", "/home/u/backup.zip.exe"}, // a known one, any case
        {"/home/u/backup.tgz", "iso", "", "/home/u/backup.iso"},
        {"/home/u/notes.txt", "gz", "", "/home/u/notes.txt.gz"}, // other extensions stay
        {"/home/u/disk.7z", "zip", "7z", "/home/u/disk.zip"},    // the plug-in's, as the previous one
        {"/home/u/x.y.iso.zip", "dsk", "iso.zip", "/home/u/x.y.dsk"},
        {"/home/u/", "zip", "", "/home/u/"},
        {"/home/u/.zip", "tar", "", "/home/u/.zip.tar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compress_target_name(c.target, c.ext, c.previous), c.want) << c.target;
}

// The cases show the outer extension is cut (.gz, .bz2, .zip, or the whole .tgz). The inner
// class's extension is then added only if what remains has none. So disc.zip becomes disc.iso and
// backup.tgz becomes backup.tar, but my.backup.gz stays my.backup.
TEST(CompressTypes, InnerNames) {
    EXPECT_EQ(compress_inner_name("backup.tar.gz", &fs::kTarClass), "backup.tar");
    EXPECT_EQ(compress_inner_name("backup.tgz", &fs::kTarClass), "backup.tar");
    EXPECT_EQ(compress_inner_name("backup.tar.bz2", &fs::kTarClass), "backup.tar");
    EXPECT_EQ(compress_inner_name("disc.iso.zip", &fs::kIsoClass), "disc.iso");
    EXPECT_EQ(compress_inner_name("disc.zip", &fs::kIsoClass), "disc.iso");
    EXPECT_EQ(compress_inner_name("my.backup.gz", &fs::kTarClass), "my.backup");
}

// The dsk limit follows the capacity option: 0 allows 181248 and 1 allows 733184. A total equal to
// the limit still fits; one over gives kFormatCapacity.
TEST(CompressTypes, SizeLimits) {
    CompressOptions o;
    fs::FSTreeStats s;
    s.total_size = 200000;
    s.largest_file = 100000;
    EXPECT_EQ(compress_dsk_limit(0), 181248);
    EXPECT_EQ(compress_dsk_limit(1), 733184);
    // A default CompressOptions has capacity 0, so a total of 200000 is over the 181248 limit.
    EXPECT_EQ(compress_check_limits(kCompressDsk, o, s), CompressLimit::kFormatCapacity);
    o.capacity = 1;
    EXPECT_EQ(compress_check_limits(kCompressDsk, o, s), CompressLimit::kFits);
    s.total_size = 733185;
    EXPECT_EQ(compress_check_limits(kCompressDsk, o, s), CompressLimit::kFormatCapacity);
    s.total_size = 181248;
    o.capacity = 0;
    EXPECT_EQ(compress_check_limits(kCompressDsk, o, s), CompressLimit::kFits);

    // zip and zip exe refuse any single file of 4 << 30 or more, while 4 << 30 minus one fits.
    // iso.zip and tar are not held to that limit here.
    s.largest_file = (int64_t(4) << 30) - 1;
    EXPECT_EQ(compress_check_limits(kCompressZip, o, s), CompressLimit::kFits);
    s.largest_file = int64_t(4) << 30;
    EXPECT_EQ(compress_check_limits(kCompressZip, o, s), CompressLimit::kFileTooLarge);
    EXPECT_EQ(compress_check_limits(kCompressZipExe, o, s), CompressLimit::kFileTooLarge);
    EXPECT_EQ(compress_check_limits(kCompressIsoZip, o, s), CompressLimit::kFits);
    EXPECT_EQ(compress_check_limits(kCompressTar, o, s), CompressLimit::kFits);
}

} // namespace
} // namespace tp::archive
