#include <gtest/gtest.h>

#include <sstream>

#include "fs/classes.h"
#include "fs/containers/library_container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

// An installer database made by msibuild with two streams of our own.
std::string make_msi(const TempDir& dir) {
    const std::string msi = (dir / "t.msi").string();
    write_file(dir / "small.txt", "small stream\n");
    write_file(dir / "big.bin", sample_tree().at("docs/sub/data.bin"));
    must_run(
        {"msibuild", msi, "-s", "title", "author", "keywords", "{11111111-2222-3333-4444-555555555555}"});
    must_run({"msibuild", msi, "-a", "Small", (dir / "small.txt").string()});
    must_run({"msibuild", msi, "-a", "Binary.big", (dir / "big.bin").string()});
    return msi;
}

// The streams as msiinfo lists and extracts them.
TreeMap msiinfo_streams(const std::string& msi) {
    TreeMap out;
    std::istringstream names(must_run({"msiinfo", "streams", msi}).out);
    for (std::string name; std::getline(names, name);)
        out[name] = must_run({"msiinfo", "extract", msi, name}).out;
    return digest(out);
}

TEST(Msi, ListsAndReadsStreamsLikeMsiinfo) {
    TP_REQUIRE_TOOL("msibuild");
    TP_REQUIRE_TOOL("msiinfo");
    ContainerRoot root;
    TempDir dir;
    const std::string msi = make_msi(dir);
    const TreeMap want = msiinfo_streams(msi);
    ASSERT_EQ(want.count("Small"), 1u);
    EXPECT_EQ(read_container(&root.root, msi), want);
    EXPECT_EQ(detect_path(&root.root, msi), kTypeMsi);
    auto entries = entries_of(&root.root, msi);
    EXPECT_EQ(entries["Binary.big"].size, 300000);
    EXPECT_FALSE(entries["Binary.big"].is_directory());
}

// A compound file opens through msi when the installer library accepts it, else through winss,
// and not at all while winss is not registered (the default).
TEST(Msi, CompoundFilesGoToMsiThenWinss) {
    TP_REQUIRE_TOOL("msibuild");
    TP_REQUIRE_TOOL("gsf");
    ContainerRoot root;
    TempDir dir;
    const std::string msi = make_msi(dir);
    fsys::create_directories(dir / "d");
    write_file(dir / "d" / "a.txt", "hello\n");
    must_run({"gsf", "createole", (dir / "t.ole").string(), "d"}, dir.str());
    const std::string ole = (dir / "t.ole").string();

    EXPECT_EQ(read_container(&root.root, ole).count("<error>"), 1u); // default registry: no winss
    EXPECT_EQ(detect_path(&root.root, ole), kTypeUnknown);
    {
        ScopedRegistry reg({&kMsiClass, &kWinssClass});
        EXPECT_EQ(detect_path(&root.root, msi), kTypeMsi);
        EXPECT_EQ(detect_path(&root.root, ole), kTypeCompound);
        EXPECT_EQ(read_container(&root.root, ole), (TreeMap{{"d", kFolder}, {"d/a.txt", "hello\n"}}));
        FSDriver* d = mount(&root.root, msi);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->cls, &kMsiClass);
        driver_release(&d);
    }
    {
        ScopedRegistry reg({&kWinssClass});
        FSDriver* d = mount(&root.root, msi);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->cls, &kWinssClass); // the raw streams of the database
        driver_release(&d);
        EXPECT_EQ(detect_path(&root.root, msi), kTypeCompound);
    }
}

// One damaged byte in the header (the first sector of the mini FAT) makes libmsi crash on the
// fixture. Only the helper goes down: the mount and the detection fail with a message that names
// the file, as a pane's detection would, and the next database opens as before.
TEST(Msi, DamagedDatabaseFailsOnlyItsOwnOpen) {
    TP_REQUIRE_TOOL("msibuild");
    ContainerRoot root;
    const std::string bad = fixtures_dir() + "/msi/damaged.msi";
    {
        ScopedDiagnostics said(&root.root);
        FSDriver* d = mount(&root.root, bad);
        ASSERT_TRUE(d);
        EXPECT_NE(d->cls, &kMsiClass);
        driver_release(&d);
        EXPECT_EQ(detect_path(&root.root, bad), kTypeUnknown);
        EXPECT_NE(said.text().find("msi: " + bad + ": libmsi crashed reading this file ("), std::string::npos)
            << said.text();
    }
    TempDir dir;
    EXPECT_EQ(read_container(&root.root, make_msi(dir)).count("Small"), 1u);
}

// tpfs answers for the damaged database as for any file no class opens, and says why.
TEST(Msi, TpfsSurvivesTheDamagedDatabase) {
    const std::string bad = fixtures_dir() + "/msi/damaged.msi";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"stat", bad}, "class: host"},
        {{"detect", bad}, "-1\n"},
        {{"ls", bad + "/"}, "damaged.msi/\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {tpfs_exe()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0]);
        const RunResult r = run(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("tpfs: msi: " + bad + ": libmsi crashed reading this file"), std::string::npos)
            << r.err;
    }
}

} // namespace
} // namespace tp::fs
