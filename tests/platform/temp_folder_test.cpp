/*
 * Checks the per-user temporary folder: its place under TMPDIR, how a private folder is made,
 * tightened or refused, and removal that stays inside its tree. It also checks emptying that
 * spares named entries and an instance lock that tells the last running instance. Each test works
 * in a TempDir and puts TMPDIR back where it changes it.
 */
#include "platform/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tp::platform;
using tp::test::TempDir;

TEST(TempFolder, PerUserFolderUnderTmpdir) {
    TempDir dir;
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    // A trailing "//" on TMPDIR still yields one "/" before Twinpane-<uid>. A relative TMPDIR is
    // ignored in favour of /tmp.
    setenv("TMPDIR", (dir.str() + "//").c_str(), 1);
    EXPECT_EQ(user_temp_folder(), dir.str() + "/Twinpane-" + std::to_string(getuid()));
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(system_temp_parent(), "/tmp");
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST(TempFolder, PrivateFolderIsCreatedTightenedOrRefused) {
    TempDir dir;
    const std::string p = (dir / "t").string();
    ASSERT_EQ(make_private_folder(p), 0);
    // Only the permission bits are compared, and they must be exactly owner read, write and
    // execute.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
    chmod(p.c_str(), 0755);
    ASSERT_EQ(make_private_folder(p), 0); // an existing folder of ours is accepted and tightened
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);

    // A link planted in its place is refused, even when it points at a folder of ours.
    const std::string link = (dir / "link").string();
    fs::create_directory_symlink(p, link);
    // Both a symlink and a plain file in the folder's place give -1.
    EXPECT_EQ(make_private_folder(link), -1);
    tp::test::write_file(dir / "file", "x");
    EXPECT_EQ(make_private_folder((dir / "file").string()), -1);
    // Someone else's folder is refused: root's "/" for a user, a folder given away for root.
    if (geteuid() != 0) {
        EXPECT_EQ(make_private_folder("/"), -1);
    } else {
        const std::string theirs = (dir / "theirs").string();
        ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
        // As root, the folder is handed to another uid so it is not ours, and the refusal leaves
        // errno at EPERM.
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_EQ(make_private_folder(theirs), -1);
        EXPECT_EQ(errno, EPERM);
    }
}

TEST(TempFolder, RemovalNeverFollowsLinks) {
    TempDir dir;
    fs::create_directories(dir / "outside");
    tp::test::write_file(dir / "outside/keep", "k");
    const fs::path t = dir / "t";
    fs::create_directories(t / "a/b");
    tp::test::write_file(t / "a/b/f", "1");
    tp::test::write_file(t / "top", "2");
    fs::create_directory_symlink(dir / "outside", t / "a/link");
    fs::create_directories(t / "locked/inner");
    // The folder with no permissions must still be emptied, and the link must go as a link,
    // leaving outside/keep in place.
    chmod((t / "locked").c_str(), 0);

    ASSERT_EQ(empty_folder(t.string()), 0);
    EXPECT_TRUE(fs::exists(t));
    EXPECT_TRUE(fs::is_empty(t));
    EXPECT_TRUE(fs::exists(dir / "outside/keep"));

    fs::create_directories(t / "again");
    ASSERT_EQ(remove_tree(t.string()), 0);
    EXPECT_FALSE(fs::exists(t));
    // Removing a tree that is already gone counts as success.
    EXPECT_EQ(remove_tree(t.string()), 0); // already gone
    EXPECT_TRUE(fs::exists(dir / "outside/keep"));
}

TEST(TempFolder, EmptyingSparesNamedEntriesAndTheLastInstanceIsKnown) {
    TempDir dir;
    tp::test::write_file(dir / "tpn.xrs", "x");
    tp::test::write_file(dir / "other", "y");
    fs::create_directories(dir / "fs/sub");
    ASSERT_EQ(empty_folder(dir.str(), {"tpn.xrs", "fs"}), 0);
    EXPECT_TRUE(fs::exists(dir / "tpn.xrs"));
    EXPECT_TRUE(fs::exists(dir / "fs/sub"));
    EXPECT_FALSE(fs::exists(dir / "other"));

    const std::string lock = (dir / "instances.lock").string();
    // Each call takes the lock through its own descriptor, so two descriptors stand for two
    // instances. first is the last only once second is closed.
    int first = hold_instance_lock(lock), second = hold_instance_lock(lock);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_FALSE(is_last_instance(first)); // the second still runs
    close(second);
    EXPECT_TRUE(is_last_instance(first));
    close(first);
}
