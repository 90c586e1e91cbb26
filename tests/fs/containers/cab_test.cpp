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

// Without its helper program a library-backed class opens nothing, and says why.
TEST(Cab, WithoutTheHelperProgramTheCabinetStaysClosed) {
    TP_REQUIRE_TOOL("gcab");
    ContainerRoot root;
    TempDir dir;
    write_file(dir / "a.txt", "a");
    must_run({"gcab", "-c", (dir / "a.cab").string(), "a.txt"}, dir.str());
    const std::string saved = std::getenv("TP_LIBHELPER") ? std::getenv("TP_LIBHELPER") : "";
    setenv("TP_LIBHELPER", (dir / "no-such-helper").c_str(), 1);
    {
        ScopedDiagnostics said(&root.root);
        FSDriver* d = mount(&root.root, (dir / "a.cab").string());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->cls, &kHostClass);
        driver_release(&d);
        EXPECT_NE(said.text().find("cab: " + (dir / "a.cab").string() +
                                   ": cannot start the helper program (No such file or directory)\n"),
                  std::string::npos)
            << said.text();
    }
    setenv("TP_LIBHELPER", saved.c_str(), 1);
    EXPECT_EQ(read_container(&root.root, (dir / "a.cab").string()), (TreeMap{{"a.txt", "a"}}));
}

// One damaged byte in the middle of the cabinet: in the third data block, inside a.bin, whose
// data begins in that block after the end of p.bin. libmspack finds the damage by the block's
// checksum. p.bin and a.bin fail; a.bin used to be cut from the next block instead, without a
// word (another member's bytes). Members behind the damage in the same folder may fail as well
// (libmspack reads a folder from its start, and ahead of what it was asked), but every member
// written out has its own bytes; x.txt, two blocks before the damage, always does. tpfs extract
// names the members that failed and ends with status 1; tpfs test finds the damage and names them.
TEST(Cab, DamagedDataBlockFailsItsMembersOnly) {
    TP_REQUIRE_TOOL("gcab");
    TempDir dir;
    std::string noise(180000, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    const TreeMap tree = {{"x.txt", std::string(100, 'x')},
                          {"q.bin", noise.substr(0, 40000)},
                          {"p.bin", noise.substr(40000, 40000)},
                          {"a.bin", noise.substr(80000, 40000)},
                          {"y.bin", noise.substr(120000)}};
    make_tree(dir / "src", tree);
    auto tpfs = [](std::vector<std::string> args) {
        args.insert(args.begin(), tpfs_exe());
        return run(args);
    };
    for (const char* mode : {"-c", "-cz"}) {
        SCOPED_TRACE(mode);
        const std::string cab = (dir / (std::string(mode) + ".cab")).string();
        must_run({"gcab", mode, cab, "x.txt", "q.bin", "p.bin", "a.bin", "y.bin"}, (dir / "src").string());
        EXPECT_EQ(tpfs({"test", cab}).status, 0);
        std::string bytes = read_file(cab);
        bytes[bytes.size() / 2] ^= 0x55;
        const std::string bad = (dir / (std::string(mode) + "-bad.cab")).string();
        write_file(bad, bytes);

        const fsys::path out = dir / (std::string("out") + mode);
        RunResult r = tpfs({"extract", bad, out.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("tpfs: cab: " + bad + "/a.bin: checksum error"), std::string::npos) << r.err;
        const TreeMap extracted = read_folder(out);
        EXPECT_EQ(extracted.count("x.txt"), 1u);
        EXPECT_EQ(extracted.count("a.bin"), 0u);
        for (const auto& [name, content] : extracted)
            EXPECT_EQ(content, digest({{name, tree.at(name)}}).at(name)) << name;

        r = tpfs({"test", bad});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.ends_with("\n" + bad + ": damaged\n")) << r.out;
        EXPECT_NE(r.out.find(bad + "/a.bin: damaged: checksum error\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("x.txt"), std::string::npos) << r.out;
    }
}

} // namespace
} // namespace tp::fs
