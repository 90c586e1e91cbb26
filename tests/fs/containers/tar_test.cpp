/*
 * Runs the tar class end to end through a ContainerRoot: archives made by GNU tar and bsdtar in
 * several formats must read as the sample tree, and archives written by the class must extract
 * with those tools to the same tree. Further tests cover hard and symbolic links, refused writes,
 * base-256 member sizes, names outside the archive's root, a damaged header and detection from a
 * probe handle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/container_test_support.h"
#include "fs/containers/detect.h"
#include "fs/containers/tar_format.h"

namespace tp::fs {
namespace {

using test::kFolder;
using test::must_run;
using test::TreeMap;

// SetUp writes the sample tree under dir/src; `expected` is its digest, the form read_container
// results are compared with.
struct TarFixture : ::testing::Test {
    test::TempDir dir;
    test::ContainerRoot root;
    TreeMap tree = test::sample_tree();
    TreeMap expected = test::digest(tree);
    std::string src() { return (dir / "src").string(); }
    std::string at(const std::string& name) { return (dir / name).string(); }
    void SetUp() override { test::make_tree(dir / "src", tree); }
};

TEST_F(TarFixture, ReadsWhatRealToolsWrite) {
    const struct {
        const char* tool;
        std::vector<std::string> argv;
    } makers[] = {
        {"tar", {"tar", "-cf", "../out.tar", "."}}, // GNU format: long names in 'L' records
        {"tar", {"tar", "--format=posix", "-cf", "../out.tar", "."}},
        {"tar", {"tar", "--format=ustar", "-cf", "../out.tar", "."}}, // the prefix field
        {"bsdtar", {"bsdtar", "-cf", "../out.tar", "."}},
        {"bsdtar", {"bsdtar", "--format", "pax", "-cf", "../out.tar", "."}},
    };
    for (const auto& m : makers) {
        if (!test::have_tool(m.tool)) continue;
        std::filesystem::remove(dir / "out.tar");
        // The tools run inside src and write to ../out.tar, so the archive lands beside the tree
        // and is not packed into itself; the previous one is removed first.
        must_run(m.argv, src());
        EXPECT_EQ(test::read_container(&root.root, at("out.tar")), expected) << m.argv[1];
    }
}

TEST_F(TarFixture, WrittenArchivesPassTheRealTools) {
    test::pack_tree(&root.root, kTarClass, src(), at("ours.tar"));
    EXPECT_EQ(test::read_container(&root.root, at("ours.tar")), expected);
    if (test::have_tool("tar")) {
        const auto listing = must_run({"tar", "-tvf", at("ours.tar")});
        EXPECT_NE(listing.out.find("long file name beyond the hundred bytes"), std::string::npos);
        std::filesystem::create_directories(dir / "gnu");
        must_run({"tar", "-xf", at("ours.tar"), "-C", (dir / "gnu").string()});
        EXPECT_EQ(test::read_container(&root.root, at("gnu")), expected);
    }
    if (test::have_tool("bsdtar")) {
        std::filesystem::create_directories(dir / "bsd");
        must_run({"bsdtar", "-xf", at("ours.tar"), "-C", (dir / "bsd").string()});
        EXPECT_EQ(test::read_container(&root.root, at("bsd")), expected);
    }
}

TEST_F(TarFixture, LinksAndTypes) {
    TP_REQUIRE_TOOL("tar");
    std::filesystem::create_directories(dir / "l");
    test::write_file(dir / "l/target.txt", "the target\n");
    std::filesystem::create_hard_link(dir / "l/target.txt", dir / "l/hard.txt");
    std::filesystem::create_symlink("target.txt", dir / "l/soft.txt");
    must_run({"tar", "-cf", "../links.tar", "."}, (dir / "l").string());
    // hard.txt is archived as a hard link to target.txt, and reading it gives the target's
    // contents.
    EXPECT_EQ(test::read_through(&root.root, at("links.tar") + "/hard.txt"), "the target\n");
    EXPECT_EQ(test::read_through(&root.root, at("links.tar") + "/target.txt"), "the target\n");
    FSDriver* d = test::mount(&root.root, at("links.tar"));
    ASSERT_NE(d, nullptr);
    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "soft.txt", &e), 0);
    EXPECT_TRUE(e.is_symlink());
    EXPECT_EQ(e.size, 10); // the length of its text, as lstat gives it
    ASSERT_EQ(d->cls->stat(d, "hard.txt", &e), 0);
    // A hard link's stat gives the size of the shared contents, 11 bytes.
    EXPECT_EQ(e.size, 11);
    EXPECT_EQ(d->cls->is_read_only(d), 1);
    EXPECT_EQ(d->cls->make_dir(d, "x", kTimeAllOnes), -1);
    EXPECT_EQ(d->cls->open_file(d, "new.txt", kOpenNew, nullptr), nullptr);
    driver_release(&d);
}

// A member of 8 GiB and more: its size only fits the base-256 form. The archive is sparse.
TEST_F(TarFixture, BigMemberSizes) {
    const int64_t big = (int64_t{8} << 30) + 3;
    {
        std::ofstream f(at("big.tar"), std::ios::binary);
        f << tar::write_header("huge.bin", 0x81A4, big, 1700000000);
        f.seekp(static_cast<std::streamoff>(f.tellp()) + big +
                static_cast<std::streamoff>(tar::padding(big)));
        // "after" is padded by 507 zero bytes to a full block, then two zero blocks end the
        // archive; reading after.txt shows the reader skipped the huge member by its base-256
        // size.
        f << tar::write_header("after.txt", 0x81A4, 5, 1700000000) << "after"
          << std::string(507 + 1024, '\0');
    }
    FSDriver* d = test::mount(&root.root, at("big.tar"));
    ASSERT_NE(d, nullptr);
    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "huge.bin", &e), 0);
    EXPECT_EQ(e.size, big);
    EXPECT_EQ(e.mtime, 1700000000);
    driver_release(&d);
    EXPECT_EQ(test::read_through(&root.root, at("big.tar") + "/after.txt"), "after");
}

// collect is passed as a plain function pointer, so the text it gets goes into this file-level
// vector, which is cleared before use.
std::vector<std::string> diagnostics;
void collect(const char*, const std::string& text, void*) {
    diagnostics.push_back(text);
}

TEST_F(TarFixture, UnsafeNamesAndDamage) {
    // Each member's 3 or 4 bytes of data are padded with zeros to one 512-byte block.
    std::string bytes = tar::write_header("../escape.txt", 0x81A4, 3, 0) + "bad" + std::string(509, '\0') +
                        tar::write_header("/etc/abs.txt", 0x81A4, 3, 0) + "abs" + std::string(509, '\0') +
                        tar::write_header("ok/fine.txt", 0x81A4, 4, 0) + "fine" + std::string(508, '\0');
    std::string damaged = tar::write_header("next.txt", 0x81A4, 4, 0);
    damaged[0] = 'N'; // the checksum no longer fits
    test::write_file(dir / "evil.tar", bytes + damaged + "more" + std::string(508 + 1024, '\0'));

    diagnostics.clear();
    root.root.callbacks.diagnostic = collect;
    // The members named with .. and with a leading slash are left out, and listing stops at the
    // damaged header, so "more" never appears and one diagnostic is given.
    EXPECT_EQ(test::read_container(&root.root, at("evil.tar")),
              (TreeMap{{"ok", kFolder}, {"ok/fine.txt", "fine"}}));
    // The callback is taken off before the checks so that later reads on this root add nothing to
    // the vector.
    root.root.callbacks.diagnostic = nullptr;
    EXPECT_EQ(diagnostics, std::vector<std::string>{"header has bad checksum"});

    // Copying everything out writes inside the target only.
    FSResolved r;
    ASSERT_EQ(resolve(&root.root, at("evil.tar") + "/", registry(), &r), 0);
    FSTreeList list;
    ASSERT_EQ(list_tree(r.location.driver, "", &list), 0);
    std::filesystem::create_directories(dir / "out/inner");
    FSCopyParams params;
    EXPECT_EQ(
        copy_tree(root.host(), (dir / "out/inner").string().substr(1), r.location.driver, "", list, &params),
        0);
    location_release(&r.location);
    EXPECT_EQ(test::read_file(dir / "out/inner/ok/fine.txt"), "fine");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/escape.txt"));
}

TEST_F(TarFixture, DetectedFirst) {
    TP_REQUIRE_TOOL("tar");
    must_run({"tar", "-cf", "../d.tar", "docs"}, src());
    FSDriver* host = root.host();
    // The probe handle from the host driver is what detect reads to pick the type with registry().
    FSFile* f = host->cls->open_file(host, at("d.tar").substr(1), kOpenProbe, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(detect(f, registry()), kTypeTar);
    file_close(&f);
}

} // namespace
} // namespace tp::fs
