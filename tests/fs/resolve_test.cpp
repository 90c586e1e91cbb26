/*
 * Checks path resolution and folder changes over a scratch tree on the host, where a file named
 * like a container may be opened as one by a registered class. The fixture builds the tree for
 * each test and reduces each resolve result to "class|folder|file" text, releasing the location it
 * got so the count of live box drivers can be checked afterwards. Tests cover dots, trailing
 * slashes, the double-slash network form, links, and entering and leaving containers. They use a
 * registry holding only the box class, and later the full registry with a real zip archive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/classes.h"
#include "fs/fs_test_support.h"
#include "support/test_env.h"

using namespace tp::fs;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// Each test gets a fresh scratch folder and root. The registry knows only the box class, so only
// .box files can be taken as containers, and the backup.box folder shows that a folder with that
// suffix is never offered to a class.
struct ResolveFixture : ::testing::Test {
    TempDir dir;
    tp::test::ScopedRoot root;
    FSRegistry reg = tp::test::registry_with({&tp::test::kBoxClass});
    void SetUp() override {
        std::filesystem::create_directories(dir / "a/b");
        std::filesystem::create_directories(dir / "backup.box"); // a folder named like a container
        // The file's lines list a folder docs/, a file docs/readme and top.txt, which the tests
        // then expect to find as box entries.
        write_file(dir / "a/f.box", "BOX1\ndocs/\ndocs/readme\ntop.txt\n");
        write_file(dir / "a/plain.txt", "not a box");
    }
    // Resolves and answers "class|folder|file" (or "fail").
    std::string resolved(const std::string& path) {
        FSResolved r;
        // Any nonzero return counts as failure, and the location is read and released only on
        // success.
        if (resolve(&root.root, path, reg, &r) != 0) return "fail";
        std::string out =
            std::string(r.location.driver->cls->name) + "|" + r.location.folder + "|" + r.file_name;
        // Releasing here means a successful resolve leaves no driver alive behind it, which
        // box_drivers_alive checks later.
        location_release(&r.location);
        return out;
    }
    // Host folders are written without the leading slash: for a scratch folder /tmp/x, rel("/a")
    // gives "tmp/x/a".
    std::string rel(const std::string& p) { return dir.str().substr(1) + p; } // host-relative
};

} // namespace

TEST_F(ResolveFixture, RootsFoldersDotsAndTrailingNames) {
    // A trailing slash, a final "." or a final ".." names a folder with an empty file name.
    // Without a trailing slash, an existing file becomes the file name and its parent becomes the
    // folder.
    EXPECT_EQ(resolved("/"), "host||");
    EXPECT_EQ(resolved(dir.str() + "/a/b/.."), "host|" + rel("/a") + "|");
    EXPECT_EQ(resolved(dir.str() + "/a/./b/"), "host|" + rel("/a/b") + "|");
    EXPECT_EQ(resolved("/.."), "host||");
    EXPECT_EQ(resolved(dir.str() + "/a/plain.txt"), "host|" + rel("/a") + "|plain.txt"); // no class takes it
    EXPECT_EQ(resolved(dir.str() + "/backup.box/"),
              "host|" + rel("/backup.box") + "|"); // folders stay folders
    // A missing component fails, and so do going through a file that no class takes and an empty
    // path.
    EXPECT_EQ(resolved(dir.str() + "/missing/x"), "fail");
    EXPECT_EQ(resolved(dir.str() + "/a/plain.txt/more"), "fail");
    EXPECT_EQ(resolved(""), "fail");
}

TEST_F(ResolveFixture, NetworkFormIsOneComponent) {
    // "//server/share/" is tried as a folder as it stands: here the scratch folder itself.
    std::string share = "/" + dir.str();
    FSResolved r;
    // With the scratch folder /tmp/x the share is "//tmp/x", which becomes the driver's path
    // whole, with the rest, "a", as its folder. full_path joins them back with the separator
    // given.
    ASSERT_EQ(resolve(&root.root, share + "/a", reg, &r), 0);
    EXPECT_EQ(r.location.driver->path, share);
    EXPECT_EQ(r.location.folder, "a");
    EXPECT_EQ(full_path(r.location.driver, r.location.folder, '/'), share + "/a");
    location_release(&r.location);
    // A share that does not exist fails rather than falling back to some other folder.
    EXPECT_EQ(resolved("//no-such-server/share/x"), "fail");
}

TEST_F(ResolveFixture, MountsContainersAndLeavesThemWithDots) {
    // Entering f.box switches to the box class, and folders inside it are relative to the
    // container: "docs/" gives folder docs and no file.
    EXPECT_EQ(resolved(dir.str() + "/a/f.box/docs/"), "box|docs|");
    EXPECT_EQ(resolved(dir.str() + "/a/f.box/docs/readme"), "box|docs|readme");
    // ".." at the container's root leaves it, giving the host folder that holds f.box. In the next
    // path, docs/../.. climbs out of docs and then out of the box before b is entered.
    EXPECT_EQ(resolved(dir.str() + "/a/f.box/.."), "host|" + rel("/a") + "|");
    EXPECT_EQ(resolved(dir.str() + "/a/f.box/docs/../../b"), "host|" + rel("/a/b") + "|");
    // An entry the container lacks fails, and the container opened on the way must be released as
    // well.
    EXPECT_EQ(resolved(dir.str() + "/a/f.box/nothing"), "fail");
    EXPECT_EQ(tp::test::box_drivers_alive(), 0); // every attempt released what it mounted

    FSResolved r;
    ASSERT_EQ(resolve(&root.root, dir.str() + "/a/f.box/docs", reg, &r), 0);
    // full_path on a box driver puts the container's host path in front, so the inner path reads
    // as one host path.
    EXPECT_EQ(full_path(r.location.driver, "docs/readme", '/'), dir.str() + "/a/f.box/docs/readme");
    FSLocation copy;
    // The copy holds its own reference to the driver chain, so releasing the original alone leaves
    // one box driver alive.
    location_copy(&copy, r.location);
    location_release(&r.location);
    EXPECT_EQ(tp::test::box_drivers_alive(), 1); // the copy keeps the chain
    location_release(&copy);
    EXPECT_EQ(tp::test::box_drivers_alive(), 0);
}

TEST_F(ResolveFixture, ChangeFolderHandsBackWhereItCameFrom) {
    FSResolved r;
    ASSERT_EQ(resolve(&root.root, dir.str() + "/a/b", reg, &r), 0);
    // The location is taken over as it is, and only loc is released at the end.
    FSLocation loc = r.location;
    std::string focus;
    // After "..", focus names the folder just left (b), so a caller can put its cursor there.
    ASSERT_EQ(change_folder(&loc, "..", reg, &focus), 0);
    EXPECT_EQ(focus, "b");
    EXPECT_EQ(loc.folder, rel("/a"));

    // Changing into a file the box class takes opens it, and the folder is empty at the container
    // root.
    ASSERT_EQ(change_folder(&loc, "f.box", reg, &focus), 0);
    EXPECT_STREQ(loc.driver->cls->name, "box");
    EXPECT_EQ(loc.folder, "");
    ASSERT_EQ(change_folder(&loc, "docs", reg, &focus), 0);
    EXPECT_EQ(loc.folder, "docs");
    ASSERT_EQ(change_folder(&loc, "..", reg, &focus), 0);
    EXPECT_EQ(focus, "docs");
    ASSERT_EQ(change_folder(&loc, "..", reg, &focus), 0); // at the container root: back to host
    // The focus is the container's own file name, so the host listing can select f.box again.
    EXPECT_EQ(focus, "f.box");
    EXPECT_STREQ(loc.driver->cls->name, "host");
    EXPECT_EQ(loc.folder, rel("/a"));
    EXPECT_EQ(tp::test::box_drivers_alive(), 0);

    EXPECT_EQ(change_folder(&loc, "plain.txt", reg, &focus), -1); // a file no class takes
    EXPECT_EQ(change_folder(&loc, "missing", reg, &focus), -1);
    EXPECT_EQ(loc.folder, rel("/a")); // unchanged after a failure
    // An absolute "/" jumps to the root, giving an empty host folder.
    ASSERT_EQ(change_folder(&loc, "/", reg, &focus), 0);
    EXPECT_EQ(loc.folder, "");
    location_release(&loc);
}

TEST_F(ResolveFixture, LinksToFoldersAreEnteredAndPlaceholdersPassedOver) {
    // The link points at a/b, yet the resolved folder keeps the link's own name rather than its
    // target's.
    std::filesystem::create_directory_symlink(dir / "a/b", dir / "link");
    EXPECT_EQ(resolved(dir.str() + "/link/"), "host|" + rel("/link") + "|");
    // The real registry holds placeholder classes with empty slots: they take nothing.
    FSResolved r;
    // No class in the full registry takes f.box, so it stays a plain file in host folder a.
    ASSERT_EQ(resolve(&root.root, dir.str() + "/a/f.box", registry(), &r), 0);
    EXPECT_EQ(r.file_name, "f.box");
    location_release(&r.location);
}

TEST_F(ResolveFixture, RealArchivesMountAndPopWithDots) {
    // The test is skipped where zip is missing. zip runs inside a, so the archive holds b/ at its
    // top.
    TP_REQUIRE_TOOL("zip");
    ASSERT_EQ(tp::test::run({"zip", "-qr", (dir / "a/real.zip").string(), "b"}, (dir / "a").string()).status,
              0);
    const FSRegistry& reg = registry();
    FSResolved r;
    ASSERT_EQ(resolve(&root.root, dir.str() + "/a/real.zip/b/", reg, &r), 0);
    EXPECT_STREQ(r.location.driver->cls->name, "zip");
    EXPECT_EQ(r.location.folder, "b");
    std::string focus;
    // Two steps up: the first leaves b inside the archive, and the second leaves the archive,
    // naming real.zip as focus and returning to host folder a.
    ASSERT_EQ(change_folder(&r.location, "..", reg, &focus), 0);
    EXPECT_EQ(focus, "b");
    ASSERT_EQ(change_folder(&r.location, "..", reg, &focus), 0);
    EXPECT_EQ(focus, "real.zip");
    EXPECT_STREQ(r.location.driver->cls->name, "host");
    EXPECT_EQ(r.location.folder, rel("/a"));
    location_release(&r.location);
    FSResolved up;
    // The same climb written as one path: b/../.. leaves the archive, and then b is the host
    // folder a/b.
    ASSERT_EQ(resolve(&root.root, dir.str() + "/a/real.zip/b/../../b", reg, &up), 0);
    EXPECT_EQ(up.location.folder, rel("/a/b"));
    location_release(&up.location);
}
