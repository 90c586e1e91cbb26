// The "iso" driver class through the layer: resolution into images (nested ones too), listings,
// reading, information, counts, the integrity test and the Joliet switch.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/classes.h"
#include "fs/iso/iso.h"
#include "iso_support.h"
#include "support/test_env.h"

namespace tp::fs::iso::test {
namespace {

namespace fsys = std::filesystem;
using tp::test::TempDir;

// Each test gets its own temporary folder, root and a registry holding the iso class, so that
// resolve can mount images met along a path. TearDown restores the Joliet preference because the
// setter is not tied to any driver, so a test that turns it off would otherwise affect later
// tests.
struct IsoDriver : ::testing::Test {
    TempDir tmp;
    tp::test::ScopedRoot root;
    FSRegistry reg = tp::test::registry_with({&kIsoClass});

    void TearDown() override { iso_set_prefer_joliet(true); }

    // Resolves a path; the location's driver and folder, or a null driver.
    FSResolved resolved(const std::string& path) {
        FSResolved r;
        // Clearing the driver on failure gives tests a single value to ASSERT on.
        if (resolve(&root.root, path, reg, &r) != 0) r.location.driver = nullptr;
        return r;
    }
    std::string read(FSDriver* d, const std::string& path) {
        // On open failure a marker string is returned, so a comparison fails with a readable value
        // instead of crashing. The whole file is read in 3000-byte chunks.
        FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
        if (!f) return "<cannot open>";
        std::string out;
        char buf[3000];
        int64_t n;
        while ((n = f->ops->read(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        file_close(&f);
        return out;
    }
    std::vector<std::string> names(FSDriver* d, const std::string& folder) {
        std::vector<std::string> out;
        // Entries come in the order the driver's directory delivers them, and folders carry a
        // trailing '/'.
        FSDir* dir = d->cls->open_dir(d, folder);
        if (!dir) return {"<cannot list>"};
        FSEntry e;
        while (dir->ops->next(dir, &e) == 0) out.push_back(e.name + (e.is_directory() ? "/" : ""));
        dir_close(&dir);
        return out;
    }
};

// inner.iso is copied into the outer source before the outer image is packed, so the outer image
// holds an image. Resolving through both must mount an iso driver whose parent is the outer iso
// driver.
TEST_F(IsoDriver, ResolvesIntoImagesAndNestedImages) {
    make_tree(tmp / "inner", {{"deep/file.txt", "inside two images"}});
    ASSERT_EQ(pack_image(tmp / "inner", tmp / "inner.iso"), 0);
    make_tree(tmp / "outer", {{"docs/readme.txt", "outer readme"}});
    fsys::copy_file(tmp / "inner.iso", tmp / "outer/docs/inner.iso");
    IsoPackSettings settings;
    settings.label = "OUTER";
    settings.preparer = "Someone";
    ASSERT_EQ(pack_image(tmp / "outer", tmp / "outer.iso", settings), 0);

    FSResolved r = resolved(tmp.str() + "/outer.iso/docs/inner.iso/deep/");
    ASSERT_TRUE(r.location.driver);
    EXPECT_STREQ(r.location.driver->cls->name, "iso");
    EXPECT_STREQ(r.location.driver->parent->cls->name, "iso");
    // The folder is relative to the innermost image, and the trailing slash of the path is
    // dropped.
    EXPECT_EQ(r.location.folder, "deep");
    EXPECT_EQ(full_path(r.location.driver, r.location.folder, '/'), tmp.str() + "/outer.iso/docs/inner.iso/deep");
    EXPECT_EQ(read(r.location.driver, "deep/file.txt"), "inside two images");
    FSDriver* outer = r.location.driver->parent;
    EXPECT_EQ(names(outer, ""), (std::vector<std::string>{"docs/"}));
    // Within the outer image, inner.iso is listed as a plain file.
    EXPECT_EQ(names(outer, "docs"), (std::vector<std::string>{"inner.iso", "readme.txt"}));

    // A copy out of the nested image through the generic routine.
    EXPECT_EQ(copy_file(root.host(), r.location.driver, (tmp / "copied.txt").string(), "deep/file.txt", nullptr,
                        nullptr),
              1);
    // copy_file answers 1 here, and the host copy must match the nested file's content.
    EXPECT_EQ(tp::test::read_file(tmp / "copied.txt"), "inside two images");

    FSEntry e;
    ASSERT_EQ(outer->cls->stat(outer, "docs/readme.txt", &e), 0);
    EXPECT_EQ(e.name, "readme.txt");
    // 12 is the length of "outer readme".
    EXPECT_EQ(e.size, 12);
    EXPECT_FALSE(e.unix_layout);
    EXPECT_FALSE(e.is_directory());
    EXPECT_NE(outer->cls->stat(outer, "docs/missing", nullptr), 0);

    std::string label;
    outer->cls->volume_label(outer, &label);
    EXPECT_EQ(label, "OUTER");
    std::vector<std::string> lines;
    ASSERT_EQ(outer->cls->info_lines(outer, &lines), 0);
    // Four lines are returned; the first is not checked.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Creator:\tSomeone");
    EXPECT_EQ(lines[2].rfind("Application:\t", 0), 0u);
    EXPECT_EQ(lines[3], "Block size:\t2048 bytes");

    // `free` starts at 1 so that a call leaving it untouched cannot pass the check against 0.
    uint64_t total = 0, free = 1, folders = 0, files = 0;
    ASSERT_EQ(outer->cls->free_space(outer, &total, &free, &folders, &files), 0);
    // The total equals the image file's size. The counts cover docs (1 folder) and readme.txt plus
    // inner.iso (2 files), without the root or the nested image's contents.
    EXPECT_EQ(total, fsys::file_size(tmp / "outer.iso"));
    EXPECT_EQ(free, 0u);
    EXPECT_EQ(folders, 1u);
    EXPECT_EQ(files, 2u);
    // test answers 1 for this sound image, while the truncated image in TestFindsDataPastTheEnd
    // answers 0.
    EXPECT_EQ(outer->cls->test(outer, nullptr), 1);
    EXPECT_NE(outer->cls->is_read_only(outer), 0);
    // Writing is refused in every form: make_dir answers -1, and opening for writing fails with
    // EROFS. Opening a folder as a file fails with EISDIR.
    EXPECT_EQ(outer->cls->make_dir(outer, "new", kTimeAllOnes), -1);
    EXPECT_FALSE(outer->cls->open_file(outer, "docs/readme.txt", kOpenNew, nullptr));
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(outer->cls->open_file(outer, "docs", kOpenRead, nullptr));
    EXPECT_EQ(errno, EISDIR);
    // Releases the reference the resolve took on the location's driver.
    location_release(&r.location);
}

// Each line is "line N\r\n", and read_line returns it without the CR LF.
TEST_F(IsoDriver, FilesSeekAndReadLines) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    make_tree(tmp / "src", {{"lines.txt", text}});
    ASSERT_EQ(pack_image(tmp / "src", tmp / "t.iso"), 0);
    FSResolved r = resolved(tmp.str() + "/t.iso/");
    ASSERT_TRUE(r.location.driver);
    FSDriver* d = r.location.driver;
    FSFile* f = d->cls->open_file(d, "lines.txt", kOpenRead, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ops->length(f), int64_t(text.size()));
    std::string line;
    ASSERT_EQ(f->ops->read_line(f, &line), 0);
    EXPECT_EQ(line, "line 0");
    ASSERT_EQ(f->ops->seek(f, -10, kSeekEnd), 0);
    ASSERT_EQ(f->ops->read_line(f, &line), 0);
    EXPECT_EQ(line, "line 499");
    EXPECT_NE(f->ops->read_line(f, &line), 0);
    EXPECT_EQ(f->ops->eof(f), 1);
    // Reading 10 bytes from 4090 spans the second block boundary at 4096, and the position ends at
    // 4100.
    ASSERT_EQ(f->ops->seek(f, 4090, kSeekSet), 0);
    char buf[10];
    ASSERT_EQ(f->ops->read(f, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), text.substr(4090, 10)); // across a block boundary
    EXPECT_EQ(f->ops->tell(f), 4100);
    file_close(&f);
    location_release(&r.location);
}

// The Joliet listing shows the host name. The location is released before the switch. After it, a
// new resolve lists the ISO 9660 identifier without its ";1" suffix.
TEST_F(IsoDriver, JolietSwitchAppliesToLaterMounts) {
    make_tree(tmp / "src", {{"Long Name.text", "x"}});
    ASSERT_EQ(pack_image(tmp / "src", tmp / "j.iso"), 0);
    FSResolved r = resolved(tmp.str() + "/j.iso/");
    ASSERT_TRUE(r.location.driver);
    EXPECT_EQ(names(r.location.driver, ""), (std::vector<std::string>{"Long Name.text"}));
    location_release(&r.location);
    iso_set_prefer_joliet(false);
    r = resolved(tmp.str() + "/j.iso/");
    ASSERT_TRUE(r.location.driver);
    EXPECT_EQ(names(r.location.driver, ""), (std::vector<std::string>{"LONG_NAM.TEX"}));
    location_release(&r.location);
}

TEST_F(IsoDriver, TestFindsDataPastTheEnd) {
    make_tree(tmp / "src", {{"a.bin", std::string(100000, 'a')}, {"z.bin", std::string(100000, 'z')}});
    ASSERT_EQ(pack_image(tmp / "src", tmp / "t.iso"), 0);
    std::string data = tp::test::read_file(tmp / "t.iso");
    // The image is cut 4096 bytes past the first 2048-byte run of 'z', so z.bin's data extends
    // beyond the end of the file. test answers 0, yet a.bin, stored entirely before the cut, still
    // reads whole.
    tp::test::write_file(tmp / "cut.iso", data.substr(0, data.find(std::string(2048, 'z')) + 4096));
    FSResolved r = resolved(tmp.str() + "/cut.iso/");
    ASSERT_TRUE(r.location.driver);
    EXPECT_EQ(r.location.driver->cls->test(r.location.driver, nullptr), 0);
    EXPECT_EQ(read(r.location.driver, "a.bin"), std::string(100000, 'a'));
    location_release(&r.location);
}

TEST_F(IsoDriver, NotAnImageIsNotMounted) {
    tp::test::write_file(tmp / "plain.txt", std::string(40000, 'p'));
    // A file that is not an image is left unmounted. Resolution stays on the host driver, and the
    // file is returned as the last name.
    FSResolved r = resolved(tmp.str() + "/plain.txt");
    ASSERT_TRUE(r.location.driver);
    EXPECT_STREQ(r.location.driver->cls->name, "host");
    EXPECT_EQ(r.file_name, "plain.txt");
    location_release(&r.location);
}

// The compress command's "iso.zip": the image is written into an entry of a zip being made, a
// stream that cannot seek.
TEST_F(IsoDriver, PacksIntoAZipEntry) {
    TP_REQUIRE_TOOL("unzip");
    TP_REQUIRE_TOOL("bsdtar");
    make_tree(tmp / "src", {{"a/b.txt", std::string(50000, 'b')}, {"c.txt", "c"}});
    FSTreeList list;
    ASSERT_EQ(list_tree(root.host(), (tmp / "src").string(), &list), 0);
    // The zip is mounted for writing on the host and the image is mounted as a new entry inside
    // it, so pack writes the image into the entry's stream. The image is released before the zip
    // it writes into.
    FSDriver* zip = kZipClass.mount_path(&root.root, root.host(), (tmp / "out.iso.zip").string(), kOpenNew, "");
    ASSERT_TRUE(zip);
    FSDriver* image = kIsoClass.mount_path(&root.root, zip, "out.iso", kOpenNew, "");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->cls->pack(image, root.host(), (tmp / "src").string(), &list, nullptr), 0);
    driver_release(&image);
    driver_release(&zip);
    // The zip is unpacked with unzip and the image inside it is extracted with bsdtar, to show
    // that both layers came out readable.
    ASSERT_EQ(tp::test::run({"unzip", "-q", (tmp / "out.iso.zip").string(), "-d", (tmp / "unzipped").string()}).status,
              0);
    EXPECT_EQ(tree_diff(extracted_by_bsdtar(tmp / "unzipped/out.iso", tmp / "x"), read_tree(tmp / "src")), "");
}

TEST_F(IsoDriver, PackArgumentRoundTrip) {
    IsoPackSettings s;
    s.label = "L";
    s.preparer = "back\\slash";
    s.text = "two\nlines";
    s.iso_only = true;
    IsoPackSettings back;
    // The backslash and newline in the settings survive serialization and parsing unchanged.
    ASSERT_TRUE(iso_parse_pack_argument(iso_pack_argument(s), &back));
    EXPECT_EQ(back.label, "L");
    EXPECT_EQ(back.preparer, "back\\slash");
    EXPECT_EQ(back.text, "two\nlines");
    EXPECT_TRUE(back.iso_only);
    EXPECT_FALSE(back.trans_tbl);
    // An unknown key makes parsing fail.
    EXPECT_FALSE(iso_parse_pack_argument("volume=x", &back));
    // An empty argument parses and clears the label that `back` still held from the earlier parse.
    EXPECT_TRUE(iso_parse_pack_argument("", &back));
    EXPECT_TRUE(back.label.empty());
}

} // namespace
} // namespace tp::fs::iso::test
