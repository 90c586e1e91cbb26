/*
 * Integration tests that build ISO images with external tools and read them back through IsoImage.
 * Each test writes a source folder with make_tree, builds an image with run_tool, opens it with
 * open_image and calls build_tree. It then compares image_tree's path-to-content map with what was
 * written or with an extraction by bsdtar or xorriso, and tree_diff returns "" when the two agree.
 * TP_REQUIRE_TOOL guards each test's use of a tool. Beyond plain images, the tests cover raw
 * sector layouts, boot images, multi-session and multi-extent files, and damaged data.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "fs/iso/iso_format.h"
#include "iso_support.h"
#include "support/test_env.h"

namespace tp::fs::iso::test {
namespace {

namespace fsys = std::filesystem;
using tp::test::TempDir;

TEST(IsoImage, ReadsImagesOfThePeerToolsLikeBsdtar) {
    TP_REQUIRE_TOOL("xorriso");
    TP_REQUIRE_TOOL("genisoimage");
    TP_REQUIRE_TOOL("bsdtar");
    TempDir tmp;
    make_tree(tmp / "src", kSampleTree);
    const std::string src = (tmp / "src").string();
    // The options cover Joliet with and without Rock Ridge and a plain ISO tree, from both
    // builders. Every result must match bsdtar's extraction.
    const std::vector<std::vector<std::string>> makers = {
        {"xorriso", "-as", "mkisofs", "-quiet", "-J", "--norock"},
        {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J"},
        {"xorriso", "-as", "mkisofs", "-quiet", "--norock"},
        {"genisoimage", "-quiet", "-input-charset", "utf-8", "-J", "-D"},
        {"genisoimage", "-quiet", "-input-charset", "utf-8", "-R", "-J"},
        {"genisoimage", "-quiet", "-input-charset", "utf-8", "-D"},
    };
    int n = 0;
    for (auto argv : makers) {
        // The trace is labelled with the tool and its last two options, which tell the entries
        // apart.
        SCOPED_TRACE(argv[0] + " " + argv[argv.size() - 2] + " " + argv.back());
        fsys::path img = tmp / ("img" + std::to_string(n++) + ".iso");
        argv.insert(argv.end(), {"-o", img.string(), src});
        ASSERT_TRUE(run_tool(argv));
        auto expected = extracted_by_bsdtar(img, tmp / ("x" + std::to_string(n)));
        auto o = open_image(img);
        ASSERT_TRUE(o);
        ASSERT_EQ(o->image->build_tree(true), 0);
        EXPECT_EQ(tree_diff(image_tree(*o->image), expected), "");
        // A plain image has 2048-byte sectors starting at byte 0, so pitch is 2048 and base is 0.
        EXPECT_EQ(o->image->geometry().pitch, 2048u);
        EXPECT_EQ(o->image->geometry().base, 0);
    }
}

// bsdtar cuts Joliet names at 103 characters; xorriso and isoinfo show them whole, as we do.
TEST(IsoImage, LongJolietNamesAndTimes) {
    TP_REQUIRE_TOOL("xorriso");
    TempDir tmp;
    const std::string long_name = std::string(100, 'L') + ".txt";
    make_tree(tmp / "src", {{long_name, "long"}, {"a/" + std::string(90, 'd') + "/f", "deep long"}});
    struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src" / long_name).c_str(), times, 0), 0);
    fsys::path img = tmp / "long.iso";
    // -joliet-long permits Joliet names longer than the default limit, giving the 104-character
    // name here. The reference is xorriso's extraction, not bsdtar's.
    ASSERT_TRUE(run_tool({"xorriso", "-as", "mkisofs", "-quiet", "-J", "-joliet-long", "--norock", "-o",
                          img.string(), (tmp / "src").string()}));
    auto o = open_image(img);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*o->image), extracted_by_xorriso(img, tmp / "x")), "");
    FSEntry e;
    // The time set with utimensat on the source file survives into the image, and the size is 4,
    // the length of "long".
    ASSERT_EQ(o->image->tree().stat(std::string(100, 'L') + ".txt", &e), 0);
    EXPECT_EQ(e.mtime, 1600000000);
    EXPECT_EQ(e.size, 4);
}

TEST(IsoImage, JolietPreferenceChoosesTheTree) {
    TP_REQUIRE_TOOL("genisoimage");
    TempDir tmp;
    make_tree(tmp / "src", {{"Mixed Case.txt", "x"}, {"sub dir/readme", "y"}});
    fsys::path joliet = tmp / "j.iso", plain = tmp / "p.iso";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-J", "-V", "MYLABEL", "-o", joliet.string(), (tmp / "src").string()}));
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-o", plain.string(), (tmp / "src").string()}));

    // Returns an empty map when the open fails, so the following comparison fails rather than
    // dereferencing a null image.
    auto names = [](const fsys::path& img, bool prefer) {
        auto o = open_image(img, prefer);
        EXPECT_TRUE(o);
        if (!o) return std::map<std::string, std::string>();
        EXPECT_EQ(o->image->build_tree(true), 0);
        return image_tree(*o->image);
    };
    using M = std::map<std::string, std::string>;
    // With the preference set and a Joliet tree present, names keep their case and spaces, and
    // folders appear with a trailing "/" and empty content.
    EXPECT_EQ(names(joliet, true), (M{{"Mixed Case.txt", "x"}, {"sub dir/", ""}, {"sub dir/readme", "y"}}));
    const M iso_names = {{"MIXED_CA.TXT", "x"}, {"SUB_DIR/", ""}, {"SUB_DIR/README", "y"}};
    // Without the preference, and for an image that has no Joliet tree, the primary tree's
    // upper-case, shortened names are read.
    EXPECT_EQ(names(joliet, false), iso_names);
    EXPECT_EQ(names(plain, true), iso_names);

    auto o = open_image(joliet, true);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->image->volume_label(), "MYLABEL");
    EXPECT_TRUE(o->image->sessions()[0].joliet);
}

TEST(IsoImage, RawImagesDeliverOnlyTheUserData) {
    TP_REQUIRE_TOOL("genisoimage");
    TempDir tmp;
    make_tree(tmp / "src", kSampleTree);
    fsys::path plain = tmp / "plain.iso";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-input-charset", "utf-8", "-J", "-D", "-o", plain.string(),
                          (tmp / "src").string()}));
    auto reference = open_image(plain);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->image->build_tree(true), 0);
    const auto expected = image_tree(*reference->image);

    // Each case gives a sector pitch, the number of lead-in sectors make_raw_image adds, and the
    // expected geometry.
    struct Case {
        int pitch, lead_in;
        int64_t header_offset, base;
    } cases[] = {
        {2352, 0, 16 * 2352 + 16 - 0x8000, 16},
        {2336, 0, 16 * 2336 + 8 - 0x8000, 8},
        {2352, 150, 166 * 2352 + 16 - 0x8000, 150 * 2352 + 16},
        {2048, 150, 150 * 2048, 150 * 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " lead-in " + std::to_string(c.lead_in));
        fsys::path raw = tmp / "raw.bin";
        // raw.bin is rewritten for each case, so each open sees only that case's layout.
        make_raw_image(plain, raw, c.pitch, c.lead_in);
        auto o = open_image(raw);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->image->geometry().header_offset, c.header_offset);
        EXPECT_EQ(o->image->geometry().pitch, uint32_t(c.pitch));
        EXPECT_EQ(o->image->geometry().base, c.base);
        ASSERT_EQ(o->image->build_tree(true), 0);
        EXPECT_EQ(tree_diff(image_tree(*o->image), expected), "");
    }

    // A plain image behind a 1000-byte header: the header offset is the base.
    std::string data = tp::test::read_file(plain);
    tp::test::write_file(tmp / "header.bin", std::string(1000, 'h') + data);
    auto o = open_image(tmp / "header.bin");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->image->geometry().header_offset, 1000);
    EXPECT_EQ(o->image->geometry().base, 1000);
    ASSERT_EQ(o->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*o->image), expected), "");
}

TEST(IsoImage, BootImagesFolder) {
    TP_REQUIRE_TOOL("xorriso");
    TempDir tmp;
    // The repeating i * 7 % 251 pattern makes bytes that are shifted or taken from the wrong place
    // show up in the comparison.
    std::string floppy(1474560, '\0');
    for (size_t i = 0; i < floppy.size(); ++i) floppy[i] = char(i * 7 % 251);
    std::string loader(6000, 'L');
    make_tree(tmp / "src", {{"boot/floppy.img", floppy}, {"boot/loader.bin", loader}, {"readme", "r"}});
    fsys::path img = tmp / "boot.iso";
    ASSERT_TRUE(run_tool({"xorriso", "-as", "mkisofs", "-quiet", "-J", "-o", img.string(), "-c", "boot/boot.cat",
                          "-b", "boot/floppy.img", "-eltorito-alt-boot", "-b", "boot/loader.bin", "-no-emul-boot",
                          "-boot-load-size", "4", (tmp / "src").string()}));
    auto o = open_image(img);
    ASSERT_TRUE(o);
    // The catalogue holds two entries: the floppy-emulation image and the no-emulation loader
    // added after -eltorito-alt-boot.
    EXPECT_EQ(o->image->sessions()[0].boot_entries.size(), 2u);
    ASSERT_EQ(o->image->build_tree(true), 0);
    auto tree = image_tree(*o->image);
    EXPECT_EQ(tree["boot.images/floppy_1.44.00"], floppy);
    // A load size of 4 sectors of 512 bytes makes the no-emulation image 2048 bytes, not the
    // loader's full 6000.
    EXPECT_EQ(tree["boot.images/no_emul.01"], loader.substr(0, 2048));
    EXPECT_EQ(tree["readme"], "r");
    // The catalogue file itself is still listed at the path given with -c.
    EXPECT_TRUE(tree.count("boot/boot.cat"));

    // A hard-disk emulation image is as long as its master boot record's first partition reaches.
    std::string disk(1 << 20, '\0');
    uint8_t* mbr = reinterpret_cast<uint8_t*>(disk.data());
    put_le32(mbr + 454, 63);
    put_le32(mbr + 458, 1000);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    make_tree(tmp / "hd", {{"hd.img", disk}});
    ASSERT_TRUE(run_tool({"xorriso", "-as", "mkisofs", "-quiet", "-o", (tmp / "hd.iso").string(), "-b", "hd.img",
                          "-hard-disk-boot", (tmp / "hd").string()}));
    auto hd = open_image(tmp / "hd.iso");
    ASSERT_TRUE(hd);
    ASSERT_EQ(hd->image->build_tree(true), 0);
    EXPECT_EQ(image_tree(*hd->image)["boot.images/harddisk.00"], disk.substr(0, (63 + 1000) * 512));

    // Without the boot folder, and with a damaged catalogue, the rest reads as before.
    auto plain = open_image(img);
    // build_tree(false) builds the same tree without the "boot.images/" folder.
    ASSERT_EQ(plain->image->build_tree(false), 0);
    EXPECT_FALSE(image_tree(*plain->image).count("boot.images/"));

    std::string data = tp::test::read_file(img);
    // The catalogue's sector number is read from the descriptor in sector 17, at
    // kBootCatalogPointer.
    uint32_t catalog = get_le32(reinterpret_cast<const uint8_t*>(data.data()) + 17 * 2048 + kBootCatalogPointer);
    data[size_t(catalog) * 2048 + 4] ^= 0x5A; // the checksum no longer adds up
    tp::test::write_file(tmp / "damaged.iso", data);
    auto damaged = open_image(tmp / "damaged.iso");
    ASSERT_TRUE(damaged);
    ASSERT_EQ(damaged->image->build_tree(true), 0);
    auto dtree = image_tree(*damaged->image);
    // When the catalogue fails validation, only the boot folder is dropped, and ordinary files
    // still read.
    EXPECT_FALSE(dtree.count("boot.images/"));
    EXPECT_EQ(dtree["readme"], "r");
}

TEST(IsoImage, MultiSessionImages) {
    TP_REQUIRE_TOOL("xorriso");
    TP_REQUIRE_TOOL("genisoimage");
    TP_REQUIRE_TOOL("bsdtar");
    TempDir tmp;
    make_tree(tmp / "one", {{"first.txt", "session one"}});
    make_tree(tmp / "two", {{"second.txt", "session two"}});

    // Appending with xorriso to an image file updates the descriptors at sector 16, as on any
    // overwritable medium: every reader then sees the new tree.
    fsys::path grown = tmp / "grown.iso";
    ASSERT_TRUE(run_tool({"xorriso", "-as", "mkisofs", "-quiet", "-J", "-o", grown.string(), (tmp / "one").string()}));
    ASSERT_TRUE(run_tool({"xorriso", "-dev", grown.string(), "-joliet", "on", "-map", (tmp / "two" / "second.txt").string(),
                          "/second.txt", "-commit"}));
    auto o = open_image(grown);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*o->image), extracted_by_bsdtar(grown, tmp / "xg")), "");

    // A true second session, as a recorder writes it: descriptors at its own start + 16.
    fsys::path first = tmp / "first.iso";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-J", "-R", "-o", first.string(), (tmp / "one").string()}));
    std::string one = tp::test::read_file(first);
    // The second session is built with -C so that its addresses begin just after the first image's
    // sectors, and the two files are then concatenated.
    uint32_t next = static_cast<uint32_t>(one.size() / 2048);
    fsys::path second = tmp / "second.bin";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-J", "-R", "-C", "0," + std::to_string(next), "-M", first.string(),
                          "-o", second.string(), (tmp / "two").string()}));
    fsys::path multi = tmp / "multi.iso";
    tp::test::write_file(multi, one + tp::test::read_file(second));
    auto m = open_image(multi);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->image->sessions().size(), 2u);
    // The second session's start is where its descriptors lie, 16 sectors past its first sector.
    EXPECT_EQ(m->image->sessions()[1].start, next + 16);
    ASSERT_EQ(m->image->build_tree(true), 0);
    // Although both sessions are found, the tree built matches only the first session's file, as
    // does bsdtar's extraction of the same image.
    EXPECT_EQ(tree_diff(image_tree(*m->image), (std::map<std::string, std::string>{{"first.txt", "session one"}})), "");
    EXPECT_EQ(tree_diff(image_tree(*m->image), extracted_by_bsdtar(multi, tmp / "xm")), "");
}

TEST(IsoImage, InfoLines) {
    TP_REQUIRE_TOOL("genisoimage");
    TempDir tmp;
    make_tree(tmp / "src", {{"a", "b"}});
    fsys::path img = tmp / "i.iso";
    // -p becomes the "Creator" line, -A the "Application" line, and each label is followed by a
    // tab.
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-J", "-p", "The Preparer", "-A", "Some App", "-V", "VOL",
                          "-o", img.string(), (tmp / "src").string()}));
    auto o = open_image(img);
    ASSERT_TRUE(o);
    auto lines = o->image->info_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Created:\t", 0), 0u);
    // The "Created:\t" prefix is 9 bytes, so a longer line shows that a time value follows it.
    EXPECT_GT(lines[0].size(), 12u);
    EXPECT_EQ(lines[1], "Creator:\tThe Preparer");
    EXPECT_EQ(lines[2], "Application:\tSome App");
    EXPECT_EQ(lines[3], "Block size:\t2048 bytes");
}

// Files of 4 GiB and more are stored as several records of one name, all but the last flagged
// 0x80. Two small files are made into such a pair here.
TEST(IsoImage, MultiExtentFilesReadAsOne) {
    TP_REQUIRE_TOOL("genisoimage");
    TempDir tmp;
    make_tree(tmp / "src", {{"a", std::string(3000, '1')}, {"b", "second part"}, {"c", "c"}});
    fsys::path img = tmp / "m.iso";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-o", img.string(), (tmp / "src").string()}));
    std::string data = tp::test::read_file(img);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data.data());
    // The root folder's extent is read from the primary descriptor's root record in sector 16.
    const uint32_t root = get_le32(bytes + 16 * 2048 + kVdRootRecord + 2);
    // The walk ends at the first zero length byte. Offsets 32, 33 and 25 hold the identifier
    // length, the identifier's first byte and the flags.
    for (size_t pos = size_t(root) * 2048; bytes[pos] != 0; pos += bytes[pos]) {
        // Flagging "A" as continued and renaming "B" to "A" turns two adjacent records into one
        // file of 3000 + 11 bytes.
        if (bytes[pos + 32] == 4 && bytes[pos + 33] == 'A') bytes[pos + 25] |= kFlagMultiExtent;
        if (bytes[pos + 32] == 4 && bytes[pos + 33] == 'B') bytes[pos + 33] = 'A';
    }
    tp::test::write_file(tmp / "multi.iso", data);
    auto o = open_image(tmp / "multi.iso");
    ASSERT_TRUE(o);
    ASSERT_EQ(o->image->build_tree(true), 0);
    EXPECT_EQ(tree_diff(image_tree(*o->image), {{"A", std::string(3000, '1') + "second part"}, {"C", "c"}}), "");
}

TEST(IsoImage, DamagedImages) {
    TP_REQUIRE_TOOL("genisoimage");
    TempDir tmp;
    tp::test::write_file(tmp / "zeros.bin", std::string(200000, '\0'));
    // A file of only zeros and a 5-byte file both fail to open.
    EXPECT_FALSE(open_image(tmp / "zeros.bin"));
    tp::test::write_file(tmp / "tiny.bin", "CD001");
    EXPECT_FALSE(open_image(tmp / "tiny.bin"));

    make_tree(tmp / "src", {{"a/b/file", "UNIQUE-FILE-DATA"}, {"top", "t"}});
    fsys::path img = tmp / "i.iso";
    ASSERT_TRUE(run_tool({"genisoimage", "-quiet", "-o", img.string(), (tmp / "src").string()}));
    std::string data = tp::test::read_file(img);
    const uint8_t* pvd = reinterpret_cast<const uint8_t*>(data.data()) + 16 * 2048;
    const uint32_t root = get_le32(pvd + kVdRootRecord + 2);

    // Folder A's record made to point at the root: the loop is read once and the build ends.
    std::string looped = data;
    for (size_t pos = size_t(root) * 2048; pos < size_t(root + 1) * 2048;) {
        uint8_t len = uint8_t(looped[pos]);
        if (len == 0) break;
        // Only the record with the one-byte identifier "A" is changed: its extent, stored both
        // ways, is set to the root's own sector.
        if (looped[pos + 32] == 1 && looped[pos + 33] == 'A') {
            put_both32(reinterpret_cast<uint8_t*>(looped.data()) + pos + 2, root);
        }
        pos += len;
    }
    tp::test::write_file(tmp / "loop.iso", looped);
    auto o = open_image(tmp / "loop.iso");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->image->build_tree(true), 0);
    // The looped folder is read once and appears as an empty "A/", and the build still returns 0.
    EXPECT_EQ(tree_diff(image_tree(*o->image), (std::map<std::string, std::string>{{"A/", ""}, {"TOP", "t"}})), "");

    // An over-long folder ends the build with failure; what was read before stays.
    std::string longdir = data;
    for (size_t pos = size_t(root) * 2048; pos < size_t(root + 1) * 2048;) {
        uint8_t len = uint8_t(longdir[pos]);
        if (len == 0) break;
        if (longdir[pos + 32] == 1 && longdir[pos + 33] == 'A')
            put_both32(reinterpret_cast<uint8_t*>(longdir.data()) + pos + 10, 0x9F6001);
        pos += len;
    }
    tp::test::write_file(tmp / "long.iso", longdir);
    auto l = open_image(tmp / "long.iso");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->image->build_tree(true), -1);
    // A second build fails the same way, and entries read before the failure, such as "TOP", stay
    // available.
    EXPECT_EQ(l->image->build_tree(true), -1);
    FSEntry e;
    EXPECT_EQ(l->image->tree().stat("TOP", &e), 0);

    // Cut short before a file's data: the tree reads, the file does not (no bytes are invented).
    size_t cut = data.find("UNIQUE-FILE-DATA") / 2048 * 2048;
    tp::test::write_file(tmp / "cut.iso", data.substr(0, cut));
    auto c = open_image(tmp / "cut.iso");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->image->build_tree(true), 0);
    int32_t node = c->image->tree().lookup("A/B/FILE");
    ASSERT_GE(node, 0);
    IsoImage::Reader r(c->image.get(), node);
    char buf[64];
    // The file's record survives but its data lies past the end of the image, so read returns -1
    // instead of filling the buffer.
    EXPECT_EQ(r.read(buf, sizeof buf), -1);
}

} // namespace
} // namespace tp::fs::iso::test
