/*
 * Exercises four wrappers over the file-system layer against a temporary directory. The first test
 * opens a host location through a file path and edits that folder through CDPFileSystem. It then
 * enters a box archive whose class is known only to a test registry, comes back out, and copies
 * the location into a second wrapper. The second test mounts the directory directly through
 * CFileSystem and checks that enumeration flags only its final entry as last. It also follows the
 * driver's reference count as a CFSFile and the CFSFileFind enumerator take and drop their
 * references.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fs/classes.h"
#include "fs/dp_file_system.h"
#include "fs/fs_find.h"
#include "fs/fs_test_support.h"
#include "support/test_env.h"

using namespace tp::fs;
using tp::test::read_file;
using tp::test::TempDir;
using tp::test::write_file;

TEST(Wrappers, PaneLocationOperations) {
    TempDir dir;
    tp::test::ScopedRoot root;
    FSRegistry reg = tp::test::registry_with({&tp::test::kBoxClass});
    std::filesystem::create_directories(dir / "a");
    write_file(dir / "a/f.box", "BOX1\ndocs/\n");
    write_file(dir / "a/note.txt", "n");

    CDPFileSystem fs;
    EXPECT_EQ(fs.class_id(), kClassNone);
    EXPECT_EQ(fs.path_text(), "");
    EXPECT_FALSE(fs.open(&root.root, dir.str() + "/missing", reg));
    // Opening a file path lands in the file's folder: path(false) gives that folder, and
    // path(true) keeps the file name on it.
    ASSERT_TRUE(fs.open(&root.root, dir.str() + "/a/note.txt", reg));
    EXPECT_EQ(fs.path(false), dir.str() + "/a");
    EXPECT_EQ(fs.path(true), dir.str() + "/a/note.txt");
    EXPECT_EQ(fs.class_id(), kClassHost);
    EXPECT_FALSE(fs.is_root());

    EXPECT_EQ(fs.make_folder("made"), 0);
    EXPECT_EQ(fs.rename("made", "renamed"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/renamed"));
    // The time 1500000000 comes back through stat as the entry's mtime, and mode 0444 leaves no
    // write bit, so is_read_only holds.
    EXPECT_EQ(fs.set_time("note.txt", 1500000000), 0);
    EXPECT_EQ(fs.set_attr("note.txt", 0444), 0);
    FSEntry e;
    ASSERT_EQ(fs.stat("note.txt", &e), 0);
    EXPECT_EQ(e.mtime, 1500000000);
    EXPECT_TRUE(e.is_read_only());
    uint64_t total = 0, free = 0;
    EXPECT_EQ(fs.free_space(&total, &free), 0);
    EXPECT_GT(total, 0u);
    std::string label = "x";
    EXPECT_EQ(fs.volume_label(&label), 0);

    std::string focus;
    // Entering f.box reports the archive's name in focus; go_parent later hands "f.box" back so
    // the cursor can return to it.
    ASSERT_TRUE(fs.change_folder("f.box", &focus, reg));
    EXPECT_EQ(fs.class_id(), kClassNone); // the test class is not in the table
    EXPECT_EQ(fs.volume_label(&label), 0);
    EXPECT_EQ(label, "box");            // the class name outside local disks
    EXPECT_EQ(fs.make_folder("x"), -1); // the box has no make_dir
    EXPECT_EQ(errno, ENOTSUP);
    ASSERT_TRUE(fs.go_parent(&focus, reg));
    EXPECT_EQ(focus, "f.box");
    EXPECT_EQ(fs.path_text(), dir.str() + "/a");

    CDPFileSystem other;
    // The copy is taken before release, so releasing fs must not empty the location that other now
    // holds.
    other.assign(fs.location());
    fs.release();
    EXPECT_EQ(fs.class_id(), kClassNone);
    EXPECT_EQ(other.path_text(), dir.str() + "/a"); // the copy holds its own references
    ASSERT_TRUE(other.open(&root.root, "/", reg));
    EXPECT_TRUE(other.is_root());
}

TEST(Wrappers, FilesDriversAndFindWithLookAhead) {
    TempDir dir;
    write_file(dir / "one", "1");
    write_file(dir / "two", "22");

    CFileSystem mounted;
    ASSERT_TRUE(mounted.mount(nullptr, &kHostClass, dir.str(), nullptr, kOpenProbe));
    EXPECT_FALSE(
        CFileSystem().mount(nullptr, &tp::test::kBoxClass, dir.str(), nullptr, kOpenProbe)); // no mount_path

    CFSFileFind find;
    ASSERT_TRUE(find.open(mounted.get(), ""));
    std::vector<std::string> names;
    std::vector<bool> last;
    while (find.next()) {
        names.push_back(find.name());
        // is_last is read before next is called again, so it must already know whether another
        // entry follows.
        last.push_back(find.is_last());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(last, (std::vector<bool>{false, true}));

    {
        CFSFile f;
        ASSERT_TRUE(f.open(mounted.get(), "three", kOpenNew));
        EXPECT_EQ(mounted.get()->refs, 3); // the wrapper's, the file's, the enumerator's
        f.write("333", 3);
        // After the move the source holds no file, and only the moved-to object closes it;
        // close_checked answers 0 on success.
        CFSFile moved(std::move(f));
        EXPECT_FALSE(f.is_open());
        EXPECT_EQ(moved.close_checked(), 0);
    }
    find.close();
    // With the file's block left and the enumerator closed, only the wrapper's own reference
    // remains.
    EXPECT_EQ(mounted.get()->refs, 1);
    EXPECT_EQ(read_file(dir / "three"), "333");
    CFSFindData data;
    EXPECT_TRUE(data.is_valid());
}
