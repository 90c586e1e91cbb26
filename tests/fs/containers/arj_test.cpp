/*
 * Tests the ARJ container class against archives made by the arj program. The first test packs the
 * sample tree, plus a large repetitive text file, with each method from 0 to 4 and checks that
 * reading it back through the layer matches the tree's digest. It also checks that a mounted
 * archive refuses writes, gives modification times, and is detected as kTypeArj when probed on the
 * host. The second test changes single bytes of one archive and checks which members still read
 * and what the diagnostic callback receives.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/container_test_support.h"
#include "fs/containers/detect.h"

namespace tp::fs {
namespace {

using test::must_run;
using test::TreeMap;

// Each test gets a fresh temporary folder and root. SetUp adds table.txt to the tree before
// writing it out under "src".
struct ArjFixture : ::testing::Test {
    test::TempDir dir;
    test::ContainerRoot root;
    TreeMap tree = test::sample_tree();
    std::string at(const std::string& name) { return (dir / name).string(); }
    void SetUp() override {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "row " + std::to_string(i % 113) + " of a table, column " + std::to_string(i % 7) + "\n";
        tree["table.txt"] = text; // long and repetitive: long matches across the 26 KiB window
        test::make_tree(dir / "src", tree);
    }
    std::vector<std::string> diagnostics;
    // Diagnostic callback: keeps only texts reported under the class name "arj". `user` is the
    // fixture pointer set in DamageIsReportedToTheReader.
    static void collect(const char* cls, const std::string& text, void* user) {
        if (std::string(cls) == "arj") static_cast<ArjFixture*>(user)->diagnostics.push_back(text);
    }
};

// Every method the arj program offers reads back exactly.
TEST_F(ArjFixture, ReadsEveryMethod) {
    TP_REQUIRE_TOOL("arj");
    for (int method = 0; method <= 4; ++method) {
        const std::string name = "m" + std::to_string(method) + ".arj";
        // The archiver runs in "src" so that stored paths are relative. "../" puts the archive
        // directly in the test folder, where at() finds it.
        must_run(
            {"env", "LC_ALL=C.UTF-8", "arj", "a", "-r", "-a1", "-m" + std::to_string(method), "../" + name},
            (dir / "src").string());
        EXPECT_EQ(test::read_container(&root.root, at(name)), test::digest(tree)) << "method " << method;
    }
    FSDriver* d = test::mount(&root.root, at("m1.arj"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cls->is_read_only(d), 1);
    EXPECT_EQ(d->cls->make_dir(d, "x", kTimeAllOnes), -1);
    EXPECT_EQ(d->cls->open_file(d, "new", kOpenNew, nullptr), nullptr);
    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "docs/readme.txt", &e), 0);
    EXPECT_NE(e.mtime, 0);
    driver_release(&d);

    FSDriver* host = root.host();
    // Host driver paths are given without their leading slash, as pack_tree also passes them.
    FSFile* f = host->cls->open_file(host, at("m1.arj").substr(1), kOpenProbe, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(detect(f, registry()), kTypeArj);
    file_close(&f);
}

TEST_F(ArjFixture, DamageIsReportedToTheReader) {
    TP_REQUIRE_TOOL("arj");
    must_run({"arj", "a", "-m1", "../t.arj", "table.txt", "docs/readme.txt"}, (dir / "src").string());
    const std::string good = test::read_file(dir / "t.arj");
    root.root.callbacks.diagnostic = collect;
    root.root.callbacks.user = this;

    // A byte of packed data changed: that member fails, the archive still lists.
    std::string data = good;
    // The byte 400 bytes past the first occurrence of the name, taken as inside table.txt's packed
    // data, has one bit flipped.
    data[good.find("table.txt") + 400] ^= 0x10;
    test::write_file(dir / "data.arj", data);
    EXPECT_EQ(test::read_through(&root.root, at("data.arj") + "/table.txt").substr(0, 7), "<error:");
    EXPECT_EQ(test::read_through(&root.root, at("data.arj") + "/docs/readme.txt"), "Read me.\n");
    EXPECT_FALSE(diagnostics.empty());

    // A changed byte in the second member's header: the listing stops there.
    diagnostics.clear();
    std::string header = good;
    // Three bytes before the second member's name, within its header, so that header's CRC no
    // longer matches.
    header[good.find("docs/readme.txt") - 3] ^= 0x01;
    test::write_file(dir / "header.arj", header);
    EXPECT_EQ(test::read_container(&root.root, at("header.arj")).count("docs/readme.txt"), 0u);
    // Exactly one message, so the listing stops at the first bad header without reporting more.
    EXPECT_EQ(diagnostics, std::vector<std::string>{"Header CRC error!"});

    // Not an ARJ archive at all: nothing mounts, and the reader says why.
    diagnostics.clear();
    test::write_file(dir / "no.arj", "\x60\xEA but not really an archive");
    FSDriver* host = root.host();
    FSFile* f = host->cls->open_file(host, at("no.arj").substr(1), kOpenProbe, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kArjClass.mount_file(f), nullptr);
    file_close(&f);
    test::write_file(dir / "text.arj", "plain text");
    f = host->cls->open_file(host, at("text.arj").substr(1), kOpenProbe, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kArjClass.mount_file(f), nullptr);
    file_close(&f);
    // The callback is removed before the count is checked, so nothing reported later can add to
    // it.
    root.root.callbacks.diagnostic = nullptr;
    ASSERT_EQ(diagnostics.size(), 2u);
    // Messages arrive in mount order: the first file's is "Bad header", the plain text file's
    // names it as not an archive.
    EXPECT_EQ(diagnostics[0], "Bad header");
    EXPECT_NE(diagnostics[1].find("is not an ARJ archive"), std::string::npos);
}

} // namespace
} // namespace tp::fs
