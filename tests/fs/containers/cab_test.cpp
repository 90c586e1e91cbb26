#include <gtest/gtest.h>

#include "fs/classes.h"
#include "fs/containers/library_container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

// Cabinets made by gcab, stored and compressed, list and read as cabextract extracts them.
TEST(Cab, ReadsGcabCabinetsLikeCabextract) {
    TP_REQUIRE_TOOL("gcab");
    TP_REQUIRE_TOOL("cabextract");
    ContainerRoot root;
    TempDir dir;
    const TreeMap tree = {
        {"top.txt", "top\n"},
        {"docs/readme.txt", "Read me.\n"},
        {"docs/empty.txt", ""},
        {"docs/sub/data.bin", sample_tree().at("docs/sub/data.bin")},
        {"naïve café.txt", "UTF-8 name\n"},
    };
    make_tree(dir / "src", tree);
    std::vector<std::string> files;
    for (const auto& [path, content] : tree)
        files.push_back(path);
    for (const char* mode : {"-c", "-cz"}) {
        SCOPED_TRACE(mode);
        const std::string cab = (dir / (std::string("o") + mode + ".cab")).string();
        std::vector<std::string> argv = {"gcab", mode, cab};
        argv.insert(argv.end(), files.begin(), files.end());
        must_run(argv, (dir / "src").string());
        const fsys::path out = dir / (std::string("x") + mode);
        must_run({"cabextract", "-q", "-d", out.string(), cab});
        const TreeMap read = read_container(&root.root, cab);
        EXPECT_EQ(read, read_folder(out));
        EXPECT_EQ(read.at("docs/sub"), kFolder);
        EXPECT_EQ(detect_path(&root.root, cab), kTypeCab);

        auto entries = entries_of(&root.root, cab);
        EXPECT_EQ(entries["top.txt"].attributes, uint32_t{kAttrArchive});
        EXPECT_FALSE(entries["top.txt"].unix_layout);
        EXPECT_NE(entries["top.txt"].mtime, 0);
    }
    // Members are extracted into the temporary folder "cab" and leave nothing there.
    EXPECT_EQ(count_under(root.temp.path() / "cab"), 0u);
}

TEST(Cab, IsReadOnlyAndRefusesForeignFiles) {
    TP_REQUIRE_TOOL("gcab");
    ContainerRoot root;
    TempDir dir;
    write_file(dir / "a.txt", "a");
    must_run({"gcab", "-c", (dir / "a.cab").string(), "a.txt"}, dir.str());
    FSDriver* d = mount(&root.root, (dir / "a.cab").string());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cls, &kCabClass);
    EXPECT_NE(d->cls->is_read_only(d), 0);
    EXPECT_FALSE(d->cls->open_file(d, "a.txt", kOpenUpdate, nullptr));
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(d->cls->open_file(d, "missing", kOpenRead, nullptr));
    EXPECT_EQ(d->cls->remove(d, "a.txt"), -1);
    driver_release(&d);

    write_file(dir / "fake.cab", "MSCF but nothing more");
    FSFile* f = root.host()->cls->open_file(root.host(), (dir / "fake.cab").string(), kOpenProbe, nullptr);
    ASSERT_TRUE(f);
    EXPECT_FALSE(kCabClass.mount_file(f));
    file_close(&f);
}

} // namespace
} // namespace tp::fs
