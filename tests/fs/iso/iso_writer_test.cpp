/*
 * Checks images written by the ISO 9660 writer, mostly through peer tools. isoinfo checks
 * descriptors and name listings, isovfy the structure, bsdtar and xorriso extraction; the driver's
 * own reader checks content. Sectors are also inspected through the format constants to check the
 * layout. Other tests call pack and write_iso_image directly. Copy callbacks must report files,
 * refusals and cancellation, and any failed pack must leave an empty image file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "fs/classes.h"
#include "fs/iso/iso_format.h"
#include "fs/iso/iso_writer.h"
#include "iso_support.h"
#include "support/test_env.h"

namespace tp::fs::iso::test {
namespace {

namespace fsys = std::filesystem;
using tp::test::run;
using tp::test::TempDir;

// Points at the start of 2048-byte sector n. The caller keeps n within the image.
const uint8_t* sector(const std::string& image, size_t n) {
    return reinterpret_cast<const uint8_t*>(image.data()) + n * 2048;
}

// The names isoinfo lists for an image ("-J" for the Joliet tree), one full path per line.
std::set<std::string> isoinfo_names(const fsys::path& image, bool joliet) {
    std::vector<std::string> argv = {"isoinfo", "-f", "-i", image.string()};
    if (joliet) argv.push_back("-J");
    std::set<std::string> names;
    // Only lines ended by '\n' are collected, one full path each.
    std::string out = run(argv).out, line;
    for (char c : out) {
        if (c != '\n') {
            line += c;
            continue;
        }
        names.insert(line);
        line.clear();
    }
    return names;
}

TEST(IsoWriter, PeersReadBothTreesAsTheSource) {
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("isovfy");
    TP_REQUIRE_TOOL("bsdtar");
    TP_REQUIRE_TOOL("xorriso");
    TempDir tmp;
    TreeSpec spec = kSampleTree;
    // A ';' in a host name and a mixed-case name exercise the Joliet identifier suffix and the ISO
    // case folding.
    spec.push_back({"semi;colon.txt", "semicolon"});
    spec.push_back({"Mixed Case Name.Data", "mixed"});
    std::string span(2600000, '\0'); // across several flushes of the writer's buffer
    // The pattern's period of 253 does not divide 2048, so neighbouring blocks differ. A block
    // written twice or in the wrong place then shows as differing content.
    for (size_t i = 0; i < span.size(); ++i) span[i] = char(i * 131 % 253);
    spec.push_back({"span.bin", span});
    for (int i = 0; i < 150; ++i) // more records than one directory block holds
        spec.push_back({"many/a file with a long name number " + std::to_string(i) + ".txt", std::to_string(i)});
    make_tree(tmp / "src", spec);
    // readme gets a fixed mtime of 1500000000, checked after bsdtar extracts it.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src/readme").c_str(), times, 0), 0);
    fsys::path img = tmp / "out.iso";
    IsoPackSettings settings;
    settings.label = "MY_VOLUME";
    settings.preparer = "Test Preparer";
    // The errno message relies on pack_image keeping errno.
    ASSERT_EQ(pack_image(tmp / "src", img, settings), 0) << strerror(errno);

    tp::test::RunResult info = run({"isoinfo", "-d", "-i", img.string()});
    EXPECT_NE(info.out.find("Volume id: MY_VOLUME"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Data preparer id: Test Preparer"), std::string::npos);
    EXPECT_NE(info.out.find("Joliet with UCS level 3 found"), std::string::npos);
    tp::test::RunResult vfy = run({"isovfy", img.string()});
    EXPECT_NE(vfy.out.find("No errors found"), std::string::npos) << vfy.out << vfy.err;

    const auto source = read_tree(tmp / "src");
    EXPECT_EQ(tree_diff(extracted_by_bsdtar(img, tmp / "bsdtar"), source), "");
    EXPECT_EQ(tree_diff(extracted_by_xorriso(img, tmp / "xorriso"), source), "");
    struct stat st;
    ASSERT_EQ(stat((tmp / "bsdtar/readme").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);

    auto o = open_image(img);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    // The driver's reader must see the same tree and contents as the peers.
    EXPECT_EQ(tree_diff(image_tree(*o->image), source), "");

    // The ISO 9660 tree, as isoinfo lists it, carries the identifiers made by the naming rules.
    auto iso = isoinfo_names(img, false);
    // "/MIXED_CA.DAT;1" comes from "Mixed Case Name.Data", with spaces as '_' and base and
    // extension cut. "/EMPTY_FO" is the empty folder's 8-character identifier.
    for (const char* name : {"/REPORT_2.TXT;1", "/REPOR000.TXT;1", "/README.;1", "/MY_DOCS", "/MY_DOCS/EMPTY.DAT;1",
                             "/MIXED_CA.DAT;1", "/EMPTY_FO"})
        EXPECT_TRUE(iso.count(name)) << name;
    auto joliet = isoinfo_names(img, true);
    EXPECT_TRUE(joliet.count("/report-2009.txt"));
    EXPECT_TRUE(joliet.count("/my docs/notes.txt"));
}

// The first name is cut to 55 'x' plus ".document", which is 64 units. The second becomes the
// same, so it gets "~1" and loses two base units: 53 + 2 + 9 = 64. The 80 'y' have no extension
// and are cut to 64.
TEST(IsoWriter, LongJolietNamesAreShortenedUniquely) {
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("xorriso");
    TempDir tmp;
    const std::string base(70, 'x');
    make_tree(tmp / "src", {{base + "1.document", "one"}, {base + "2.document", "two"}, {std::string(80, 'y'), "y"}});
    fsys::path img = tmp / "long.iso";
    ASSERT_EQ(pack_image(tmp / "src", img), 0);
    auto joliet = isoinfo_names(img, true);
    EXPECT_TRUE(joliet.count("/" + std::string(55, 'x') + ".document")) << *joliet.begin();
    EXPECT_TRUE(joliet.count("/" + std::string(53, 'x') + "~1.document"));
    EXPECT_TRUE(joliet.count("/" + std::string(64, 'y')));
    auto extracted = extracted_by_xorriso(img, tmp / "x");
    // Three extracted entries show that the shortened names did not collide.
    EXPECT_EQ(extracted.size(), 3u);
    EXPECT_EQ(extracted[std::string(55, 'x') + ".document"], "one");
    EXPECT_EQ(extracted[std::string(53, 'x') + "~1.document"], "two");
}

// With --iso-only there is no Joliet tree. Every folder with content gets a TRANS.TBL, but not the
// empty one. The text setting is written into its own block.
TEST(IsoWriter, IsoTreeOnlyAndTransTbl) {
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("bsdtar");
    TempDir tmp;
    make_tree(tmp / "src", {{"report-2009.txt", "a"}, {"report-2010.txt", "b"}, {"README", "r"}, {"my docs/x.txt", "x"},
                            {"nothing here/", ""}});
    fsys::path img = tmp / "short.iso";
    IsoPackSettings settings;
    settings.iso_only = true;
    settings.trans_tbl = true;
    settings.text = "A comment\nthat spans lines";
    ASSERT_EQ(pack_image(tmp / "src", img, settings), 0);
    EXPECT_EQ(run({"isoinfo", "-d", "-i", img.string()}).out.find("Joliet with"), std::string::npos);

    auto iso = isoinfo_names(img, false);
    EXPECT_EQ(iso, (std::set<std::string>{"/MY_DOCS", "/NOTHING_", "/README.;1", "/REPOR000.TXT;1",
                                          "/REPORT_2.TXT;1", "/TRANS.TBL;1", "/MY_DOCS/TRANS.TBL;1",
                                          "/MY_DOCS/X.TXT;1"}));
    std::string table = run({"isoinfo", "-i", img.string(), "-x", "/TRANS.TBL;1"}).out;
    // The rows are ordered by host name, so REPORT_2 comes before REPOR000. Each identifier is
    // padded to 40 columns ("D MY_DOCS" is 9 + 31). The table does not list itself.
    EXPECT_EQ(table, "D MY_DOCS" + std::string(31, ' ') + "\tmy docs\n"
                     "D NOTHING_" + std::string(30, ' ') + "\tnothing here\n"
                     "F README.;1" + std::string(29, ' ') + "\tREADME\n"
                     "F REPORT_2.TXT;1" + std::string(24, ' ') + "\treport-2009.txt\n"
                     "F REPOR000.TXT;1" + std::string(24, ' ') + "\treport-2010.txt\n");

    // Without Joliet every reader sees the identifiers; the data is the same.
    auto extracted = extracted_by_bsdtar(img, tmp / "x");
    // bsdtar returns the identifiers without their ";1" version.
    EXPECT_EQ(extracted["REPOR000.TXT"], "b");
    EXPECT_EQ(extracted["MY_DOCS/X.TXT"], "x");

    // Layout: primary descriptor, terminator, the text block, then the path tables.
    std::string data = tp::test::read_file(img);
    // With no Joliet descriptor, the terminator directly follows the primary at 16, and the text
    // block takes 18. The path tables then start at 19 and 21, two sectors each.
    EXPECT_EQ(sector(data, 16)[0], kDescPrimary);
    EXPECT_EQ(sector(data, 17)[0], kDescTerminator);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector(data, 18)), 26), "A comment\nthat spans lines");
    EXPECT_EQ(get_le32(sector(data, 16) + kVdPathTableL), 19u);
    EXPECT_EQ(get_be32(sector(data, 16) + kVdPathTableM), 21u);
    const uint32_t space = get_le32(sector(data, 16) + kVdSpaceSize);
    // The volume size is a multiple of 16 sectors and matches the file's length exactly.
    EXPECT_EQ(space % 16, 0u);
    EXPECT_EQ(data.size(), size_t(space) * 2048);

    // The empty folder holds "." and ".." only, and no TRANS.TBL.
    auto o = open_image(img);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    // first_child answers -1 because "." and ".." are not tree nodes.
    EXPECT_EQ(o->image->tree().first_child(o->image->tree().lookup("NOTHING_")), -1);
}

TEST(IsoWriter, EmptySourceGivesAValidImage) {
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("isovfy");
    TP_REQUIRE_TOOL("bsdtar");
    TempDir tmp;
    fsys::create_directories(tmp / "src");
    fsys::path img = tmp / "empty.iso";
    ASSERT_EQ(pack_image(tmp / "src", img), 0);
    EXPECT_EQ(run({"isoinfo", "-d", "-i", img.string()}).status, 0);
    EXPECT_NE(run({"isovfy", img.string()}).out.find("No errors found"), std::string::npos);
    EXPECT_EQ(run({"bsdtar", "-tf", img.string()}).status, 0);
    // 16 system sectors, 2 descriptors, terminator, text, 4 path tables of 2 sectors, 2 roots.
    std::string data = tp::test::read_file(img);
    // The expression sums to 61; integer division and the multiply by 16 give 48 sectors, which is
    // 98304 bytes.
    EXPECT_EQ(data.size(), size_t((16 + 3 + 1 + 8 + 2 + 16 + 15) / 16 * 16) * 2048);
    auto o = open_image(img);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    // An empty source gives a tree with no nodes at all.
    EXPECT_EQ(o->image->tree().size(), 0u);
}

// Records the paths the callbacks see and the bytes reported. A negative cancel_after never
// cancels, per the progress lambda below.
struct Calls {
    std::vector<std::string> failures, begun, done;
    int64_t bytes = 0;
    int cancel_after = -1;
};

// The list is taken before the source changes, so pack works from stale sizes or a vanished file.
// Each failure must come back as -1 with errno set, reach the failure callback with the host path,
// and leave the image file at 0 bytes.
TEST(IsoWriter, ShortOrMissingSourceFilesDiscardTheImage) {
    TempDir tmp;
    make_tree(tmp / "src", {{"a.txt", std::string(30000, 'a')}, {"b.txt", "bbb"}});
    tp::test::ScopedRoot root;
    FSDriver* host = root.host();
    FSTreeList list;
    ASSERT_EQ(list_tree(host, (tmp / "src").string(), &list), 0);

    Calls calls;
    FSCopyParams params;
    params.user = &calls;
    params.failure = [](FSDriver*, const std::string& path, FSCopyParams* p) {
        static_cast<Calls*>(p->user)->failures.push_back(path);
        return 0;
    };
    params.progress = [](int64_t chunk, int64_t, int64_t, void* u) {
        static_cast<Calls*>(u)->bytes += chunk;
        return 1;
    };

    // a.txt shrinks after it was listed: the copy comes up short.
    tp::test::write_file(tmp / "src/a.txt", std::string(100, 'a'));
    fsys::path img = tmp / "bad.iso";
    FSDriver* d = kIsoClass.mount_path(&root.root, host, img.string(), kOpenNew, "");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cls->pack(d, host, (tmp / "src").string(), &list, &params), -1);
    EXPECT_EQ(errno, EIO);
    driver_release(&d);
    EXPECT_EQ(calls.failures, std::vector<std::string>{(tmp / "src/a.txt").string()});
    EXPECT_EQ(fsys::file_size(img), 0u);

    // b.txt vanished: it cannot be opened.
    calls = Calls{};
    tp::test::write_file(tmp / "src/a.txt", std::string(30000, 'a'));
    fsys::remove(tmp / "src/b.txt");
    d = kIsoClass.mount_path(&root.root, host, img.string(), kOpenNew, "");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cls->pack(d, host, (tmp / "src").string(), &list, &params), -1);
    EXPECT_EQ(errno, ENOENT);
    driver_release(&d);
    EXPECT_EQ(calls.failures, std::vector<std::string>{(tmp / "src/b.txt").string()});
    // All 30000 bytes of a.txt were reported before b.txt failed.
    EXPECT_EQ(calls.bytes, 30000);
    EXPECT_EQ(fsys::file_size(img), 0u);
}

TEST(IsoWriter, CallbacksReportRefuseAndCancel) {
    TempDir tmp;
    make_tree(tmp / "src", {{"keep.txt", std::string(25000, 'k')}, {"skip.txt", "s"}, {"sub/more.txt", "m"}});
    FSCopyParams params;
    Calls calls;
    params.user = &calls;
    // Answering 0 for "skip.txt" leaves that file out. The begin and done callbacks then see only
    // the other two image paths, and the byte total is 25000 + 1.
    params.overwrite = [](FSDriver*, FSDriver*, const std::string& image_path, const std::string&, int64_t, void*) {
        return image_path == "skip.txt" ? 0 : 1;
    };
    params.file_begin = [](const std::string&, const std::string& image_path, int64_t, void* u) {
        static_cast<Calls*>(u)->begun.push_back(image_path);
    };
    params.copied_target = [](FSDriver*, const std::string& image_path, void* u) {
        static_cast<Calls*>(u)->done.push_back(image_path);
        return 1;
    };
    params.progress = [](int64_t chunk, int64_t, int64_t, void* u) {
        auto* c = static_cast<Calls*>(u);
        c->bytes += chunk;
        // Progress answers 0, and so cancels, once the running total reaches cancel_after.
        return c->cancel_after < 0 || c->bytes < c->cancel_after ? 1 : 0;
    };
    fsys::path img = tmp / "cb.iso";
    ASSERT_EQ(pack_image(tmp / "src", img, {}, &params), 0);
    EXPECT_EQ(calls.begun, (std::vector<std::string>{"keep.txt", "sub/more.txt"}));
    EXPECT_EQ(calls.done, calls.begun);
    EXPECT_EQ(calls.bytes, 25001);
    auto o = open_image(img);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*o->image),
                        {{"keep.txt", std::string(25000, 'k')}, {"sub/", ""}, {"sub/more.txt", "m"}}),
              "");
    o.reset();

    calls = Calls{};
    // Cancelling at 10000 bytes falls inside keep.txt (25000 bytes). So keep.txt is begun but
    // never reported done, pack answers -1 with ECANCELED, and the image is left empty.
    calls.cancel_after = 10000;
    EXPECT_EQ(pack_image(tmp / "src", img, {}, &params), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(calls.begun, std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(calls.done.empty());
    EXPECT_EQ(fsys::file_size(img), 0u);
}

TEST(IsoWriter, RefusesWhatItCannotWrite) {
    TempDir tmp;
    tp::test::ScopedRoot root;
    FSTreeList list;
    ISOWriteOptions o;
    o.tree = &list;
    o.iso_tree = o.joliet_tree = false;
    FSIoFuncs io;
    // This writer claims every byte written, so the failures below come from validating the
    // options rather than from output.
    io.write = [](void*, void*, const void*, size_t n) { return n; };
    // Asking for neither tree is rejected with EINVAL, and so is a block size of 512.
    EXPECT_EQ(write_iso_image(io, nullptr, root.host(), o), -1);
    EXPECT_EQ(errno, EINVAL);
    o.iso_tree = true;
    o.block_size = 512;
    EXPECT_EQ(write_iso_image(io, nullptr, root.host(), o), -1);
    EXPECT_EQ(errno, EINVAL);

    // A file of 4 GiB cannot be described by a directory record.
    FSTreeNode huge;
    huge.entry.name = "huge.bin";
    // 2^32 is one past the largest value of the record's 32-bit length field.
    huge.entry.size = int64_t(1) << 32;
    list.push_back(huge);
    o.block_size = 0;
    // EFBIG comes back although no huge.bin exists on the host, so the size is checked before the
    // file is opened. A block size of 0 passes the earlier check.
    EXPECT_EQ(write_iso_image(io, nullptr, root.host(), o), -1);
    EXPECT_EQ(errno, EFBIG);

    // A listed symbolic link is left out.
    make_tree(tmp / "src", {{"target.txt", "t"}});
    // The symbolic link is listed in the source but left out of the image, which holds only
    // target.txt.
    fsys::create_symlink("target.txt", tmp / "src/link.txt");
    ASSERT_EQ(pack_image(tmp / "src", tmp / "l.iso"), 0);
    auto img = open_image(tmp / "l.iso");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*img->image), {{"target.txt", "t"}}), "");
}

} // namespace
} // namespace tp::fs::iso::test
