// The single-member containers: gzip and bzip2, and nesting through them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/container_test_support.h"
#include "fs/containers/detect.h"

namespace tp::fs {
namespace {

using test::kFolder;
using test::must_run;
using test::TreeMap;

struct CompressedFixture : ::testing::Test {
    test::TempDir dir;
    test::ContainerRoot root;
    std::string at(const std::string& name) { return (dir / name).string(); }
    std::string text() {
        std::string t;
        for (int i = 0; i < 5000; ++i)
            t += "line " + std::to_string(i) + "\n";
        return t;
    }
    // The member list of a container: name -> contents.
    TreeMap members(const std::string& path) { return test::read_container(&root.root, path); }
    // What is in the temporary folder of local copies, by prefix.
    std::vector<std::string> copy_prefixes() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(root.temp.path()))
            if (!std::filesystem::is_empty(e.path())) out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(CompressedFixture, GzipNamesAndContents) {
    TP_REQUIRE_TOOL("gzip");
    const std::string t = text();
    test::write_file(dir / "notes.txt", t);
    must_run({"gzip", "-k", at("notes.txt")});
    std::filesystem::rename(dir / "notes.txt.gz", dir / "renamed.gz");
    // The stored name wins over the container's name.
    EXPECT_EQ(members(at("renamed.gz")), test::digest({{"notes.txt", t}}));

    must_run({"gzip", "-k", "-n", at("notes.txt")}); // no name stored
    EXPECT_EQ(members(at("notes.txt.gz")), test::digest({{"notes.txt", t}}));

    std::filesystem::copy_file(dir / "notes.txt.gz", dir / "Archive.TGZ");
    EXPECT_EQ(members(at("Archive.TGZ")), test::digest({{"Archive.tar", t}}));

    // Members that follow one another read as one stream, as gzip -d reads them.
    test::write_file(dir / "two.gz",
                     test::read_file(dir / "notes.txt.gz") + test::read_file(dir / "notes.txt.gz"));
    EXPECT_EQ(members(at("two.gz")), test::digest({{"two", t + t}}));
}

TEST_F(CompressedFixture, EmptyDamagedAndCutShort) {
    TP_REQUIRE_TOOL("gzip");
    test::write_file(dir / "empty", "");
    must_run({"gzip", "-k", "-n", at("empty")});
    EXPECT_EQ(members(at("empty.gz")), (TreeMap{{"empty", ""}}));

    test::write_file(dir / "data.txt", text());
    must_run({"gzip", "-k", "-n", at("data.txt")});
    const std::string good = test::read_file(dir / "data.txt.gz");
    test::write_file(dir / "cut.gz", good.substr(0, good.size() / 2));
    std::string bad = good;
    bad[bad.size() - 6] ^= 0x55; // the CRC
    test::write_file(dir / "bad.gz", bad);
    for (const char* name : {"cut.gz", "bad.gz"}) {
        FSDriver* d = test::mount(&root.root, at(name));
        ASSERT_NE(d, nullptr) << name; // the header is fine: it mounts
        const std::string member = name == std::string("cut.gz") ? "cut" : "bad";
        EXPECT_EQ(d->cls->open_file(d, member, kOpenRead, nullptr), nullptr) << name;
        driver_release(&d);
    }
    EXPECT_TRUE(copy_prefixes().empty()); // no copy is left of a member that could not be read
}

TEST_F(CompressedFixture, GzipWrittenExactly) {
    const std::string t = text();
    test::write_file(dir / "in.txt", t);
    test::pack_one(&root.root, kGzipClass, at("out.gz"), at("in.txt"));
    const std::string gz = test::read_file(dir / "out.gz");
    ASSERT_GT(gz.size(), 18u);
    EXPECT_EQ(gz.substr(0, 4), std::string("\x1F\x8B\x08\x08", 4)); // magic, deflate, a name follows
    struct stat st {};
    ASSERT_EQ(::stat(at("in.txt").c_str(), &st), 0);
    const auto t32 = static_cast<uint32_t>(st.st_mtime);
    EXPECT_EQ(gz.substr(4, 4), std::string({char(t32), char(t32 >> 8), char(t32 >> 16), char(t32 >> 24)}));
    EXPECT_EQ(gz[8], 0);  // extra flags
    EXPECT_EQ(gz[9], 11); // operating system
    EXPECT_EQ(gz.substr(10, 7), std::string("in.txt\0", 7));
    EXPECT_EQ(members(at("out.gz")), test::digest({{"in.txt", t}}));
    if (test::have_tool("gzip")) {
        must_run({"gzip", "-t", at("out.gz")});
        EXPECT_EQ(must_run({"gzip", "-dc", at("out.gz")}).out, t);
        EXPECT_NE(must_run({"gzip", "-lN", at("out.gz")}).out.find("in.txt"), std::string::npos);
    }
}

TEST_F(CompressedFixture, Bzip2ReadAndWritten) {
    const std::string t = text();
    test::write_file(dir / "b.txt", t);
    test::pack_one(&root.root, kBzipClass, at("ours.txt.bz2"), at("b.txt"));
    EXPECT_EQ(test::read_file(dir / "ours.txt.bz2").substr(0, 4), "BZh9");
    EXPECT_EQ(members(at("ours.txt.bz2")), test::digest({{"ours.txt", t}})); // named after the container
    if (!test::have_tool("bzip2")) return;
    must_run({"bzip2", "-t", at("ours.txt.bz2")});
    EXPECT_EQ(must_run({"bzip2", "-dc", at("ours.txt.bz2")}).out, t);

    must_run({"bzip2", "-k", at("b.txt")});
    EXPECT_EQ(members(at("b.txt.bz2")), test::digest({{"b.txt", t}}));
    test::write_file(dir / "two.bz2",
                     test::read_file(dir / "b.txt.bz2") + test::read_file(dir / "b.txt.bz2"));
    EXPECT_EQ(members(at("two.bz2")), test::digest({{"two", t + t}}));
    test::write_file(dir / "not.bz2", "BZh9 but then nothing that decompresses");
    FSDriver* d = test::mount(&root.root, at("not.bz2"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cls->open_file(d, "not", kOpenRead, nullptr), nullptr);
    driver_release(&d);
}

// A zip inside a tar.gz inside a folder: an ordinary path. Only the gzip member is copied out;
// the tar and the zip read through the layers above them.
TEST_F(CompressedFixture, NestedZipInTarGz) {
    TP_REQUIRE_TOOL("zip");
    TP_REQUIRE_TOOL("tar");
    std::filesystem::create_directories(dir / "w/docs");
    std::filesystem::create_directories(dir / "pack");
    test::write_file(dir / "w/docs/inner.txt", "deep inside\n");
    must_run({"zip", "-q", "-r", "../pack/inner.zip", "docs"}, (dir / "w").string());
    test::write_file(dir / "pack/other.txt", "other\n");
    must_run({"tar", "-czf", "../bundle.tgz", "."}, (dir / "pack").string());

    const std::string inner = at("bundle.tgz") + "/bundle.tar/inner.zip";
    EXPECT_EQ(test::read_container(&root.root, inner),
              (TreeMap{{"docs", kFolder}, {"docs/inner.txt", "deep inside\n"}}));

    FSResolved r;
    ASSERT_EQ(resolve(&root.root, inner + "/", registry(), &r), 0);
    EXPECT_STREQ(r.location.driver->cls->name, "zip");
    EXPECT_EQ(copy_prefixes(), std::vector<std::string>{"gz"});
    // ".." at the root of the zip goes back to the tar and names the zip.
    std::string focus;
    ASSERT_EQ(change_folder(&r.location, "..", registry(), &focus), 0);
    EXPECT_EQ(focus, "inner.zip");
    EXPECT_STREQ(r.location.driver->cls->name, "tar");
    location_release(&r.location);
    EXPECT_TRUE(copy_prefixes().empty()); // the gzip member's copy went with its driver
}

TEST_F(CompressedFixture, Detection) {
    TP_REQUIRE_TOOL("gzip");
    TP_REQUIRE_TOOL("bzip2");
    test::write_file(dir / "x.txt", text());
    must_run({"gzip", "-k", at("x.txt")});
    must_run({"bzip2", "-k", at("x.txt")});
    for (const auto& [name, type] : {std::pair{"x.txt.gz", kTypeGzip}, std::pair{"x.txt.bz2", kTypeBzip2}}) {
        FSDriver* host = root.host();
        FSFile* f = host->cls->open_file(host, at(name).substr(1), kOpenProbe, nullptr);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(detect(f, registry()), type) << name;
        file_close(&f);
    }
}

} // namespace
} // namespace tp::fs
