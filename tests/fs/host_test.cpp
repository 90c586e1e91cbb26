/*
 * Tests the host driver class `kHostClass`, mounted on a fresh scratch folder for each test.
 * HostFixture mounts the folder in SetUp and releases the driver in TearDown, and every call goes
 * through the driver's `cls` table with paths relative to that folder. The tests cover which paths
 * may be mounted, names that must pass through unchanged, open modes and the record applied on
 * close, links, console names, the change hook, renames that never replace, times and attributes,
 * deep paths, the trash and volume queries.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fs/classes.h"
#include "fs/fs_test_support.h"
#include "fs/host.h"
#include "support/test_env.h"

using namespace tp::fs;
using tp::test::read_file;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// A host driver mounted on a scratch folder; paths in tests are relative to it.
struct HostFixture : ::testing::Test {
    // The fixture owns the folder, so it outlives the driver: gtest runs TearDown, which releases
    // `d`, before it destroys the fixture's members.
    TempDir dir;
    FSDriver* d = nullptr;
    // mount_path returns nullptr when the path cannot be mounted, so a failed mount shows up as a
    // null `d` that tests assert on.
    void SetUp() override { d = kHostClass.mount_path(nullptr, nullptr, dir.str(), kOpenProbe, {}); }
    void TearDown() override { driver_release(&d); }
    // Collects every entry of one folder, stopping at the first non-zero return from `next`. If
    // open_dir fails, the loop never runs and the result is empty. Entries are sorted by name so
    // tests can index them in a fixed order.
    std::vector<FSEntry> list(const std::string& path = "") {
        std::vector<FSEntry> out;
        FSDir* it = d->cls->open_dir(d, path);
        FSEntry e;
        while (it && it->ops->next(it, &e) == 0)
            out.push_back(e);
        dir_close(&it);
        // The order is byte-wise std::string order, so a listing of "dangling", "folder" and
        // "to_folder" comes back in that order.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
        return out;
    }
};

// Names that must survive every operation unchanged.
const std::vector<std::string> kOddNames = {"plain.txt",           std::string("bad-\xff\xfe-utf8"),
                                            std::string(255, 'n'), "with\nnewline",
                                            " blank  spaces ",     "-leading-dash",
                                            "back\\slash",         "x.zip"};

} // namespace

// Only absolute paths to existing folders mount, including "/". A regular file, a missing path and
// a relative path all give nullptr.
TEST_F(HostFixture, MountsRootsAndFoldersOnly) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->path, dir.str());
    FSDriver* root = kHostClass.mount_path(nullptr, nullptr, "/", kOpenProbe, {});
    ASSERT_NE(root, nullptr);
    // Joining the root mount's "/" with "usr/lib" yields a single leading slash, not two.
    EXPECT_EQ(full_path(root, "usr/lib", '/'), "/usr/lib");
    driver_release(&root);
    write_file(dir / "f", "x");
    EXPECT_EQ(kHostClass.mount_path(nullptr, nullptr, (dir / "f").string(), kOpenProbe, {}), nullptr);
    EXPECT_EQ(kHostClass.mount_path(nullptr, nullptr, (dir / "missing").string(), kOpenProbe, {}), nullptr);
    EXPECT_EQ(kHostClass.mount_path(nullptr, nullptr, "relative", kOpenProbe, {}), nullptr);
}

// Each file holds its own name as content, so the stat size and the bytes read back can both be
// compared with the name.
TEST_F(HostFixture, OddNamesListStatRenameAndRemove) {
    for (const auto& name : kOddNames)
        write_file(dir / name, name);
    std::vector<FSEntry> entries = list();
    ASSERT_EQ(entries.size(), kOddNames.size()); // no "." or ".."
    for (const auto& name : kOddNames) {
        SCOPED_TRACE(name);
        FSEntry e;
        ASSERT_EQ(d->cls->stat(d, name, &e), 0);
        EXPECT_EQ(e.name, name);
        EXPECT_TRUE(e.unix_layout);
        EXPECT_EQ(e.size, static_cast<int64_t>(name.size()));
        FSFile* f = d->cls->open_file(d, name, kOpenRead, nullptr);
        ASSERT_NE(f, nullptr);
        // 300 bytes exceeds the longest name (255), so one read returns the whole file, and its
        // return value trims the buffer.
        std::string buf(300, '\0');
        buf.resize(static_cast<size_t>(f->ops->read(f, buf.data(), buf.size())));
        EXPECT_EQ(buf, name);
        file_close(&f);
        // Cutting at 250 before adding ".r" keeps even the 255-byte name within 255 bytes (250 + 2
        // = 252). Shorter names are kept whole.
        std::string renamed = name.substr(0, 250) + ".r";
        ASSERT_EQ(d->cls->rename(d, name, renamed), 0);
        EXPECT_EQ(read_file(dir / renamed), name);
        ASSERT_EQ(d->cls->remove(d, renamed), 0);
    }
    EXPECT_TRUE(list().empty());
}

// A new file opened with a record gets that record's times and permission bits once it is closed.
// An update open then writes in place.
TEST_F(HostFixture, OpenModesAndPendingRecord) {
    FSEntry rec;
    rec.unix_layout = true;
    rec.mode = kModeRegular | 0444;
    rec.mtime = 1000000000;
    rec.atime = 1000000001;
    FSFile* f = d->cls->open_file(d, "new.bin", kOpenNew, &rec);
    ASSERT_NE(f, nullptr);
    // `written` is already set on a freshly created file, before any write.
    EXPECT_TRUE(f->written);
    EXPECT_EQ(f->ops->write(f, "0123456789", 10), 10);
    EXPECT_EQ(file_close(&f), 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_EQ(st.st_atime, 1000000001);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // Restores write permission so the kOpenUpdate open of the 0444 file can succeed.
    chmod((dir / "new.bin").c_str(), 0644);
    f = d->cls->open_file(d, "new.bin", kOpenUpdate, nullptr); // in place
    ASSERT_NE(f, nullptr);
    // Writing "ab" at offset 2 turns "0123456789" into "01ab456789", and the length stays 10.
    // Truncating at position 5 then leaves "01ab4".
    f->ops->seek(f, 2, kSeekSet);
    f->ops->write(f, "ab", 2);
    EXPECT_EQ(f->ops->length(f), 10);
    f->ops->seek(f, 5, kSeekSet);
    EXPECT_EQ(f->ops->truncate(f), 0);
    file_close(&f);
    EXPECT_EQ(read_file(dir / "new.bin"), "01ab4");

    EXPECT_EQ(d->cls->open_file(d, "missing", kOpenUpdate, nullptr), nullptr);
    EXPECT_EQ(d->cls->open_file(d, "", kOpenRead, nullptr), nullptr); // the root is no file
    std::filesystem::create_directory(dir / "sub");
    // Opening a folder as a file fails and reports EISDIR in errno.
    EXPECT_EQ(d->cls->open_file(d, "sub", kOpenRead, nullptr), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

// kOpenNew on a name that is a symlink replaces the link with a regular file, and the link's
// target keeps its old content.
TEST_F(HostFixture, CreatingReplacesALinkInsteadOfWritingThroughIt) {
    write_file(dir / "precious", "keep");
    symlink("precious", (dir / "lnk").c_str());
    FSFile* f = d->cls->open_file(d, "lnk", kOpenNew, nullptr);
    ASSERT_NE(f, nullptr);
    f->ops->write(f, "new", 3);
    file_close(&f);
    EXPECT_EQ(read_file(dir / "precious"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "lnk"));
    EXPECT_EQ(read_file(dir / "lnk"), "new");
}

// "$CONIN" is recognised in any case and with a leading "/". It maps to the process's stdin, shown
// by matching its inode against fstat(0).
TEST_F(HostFixture, ConsoleNamesInAnyCase) {
    struct stat in_st, out_st;
    fstat(0, &in_st);
    fstat(1, &out_st);
    for (const char* name : {"$CONIN", "$conin", "/$ConIn"}) {
        FSFile* f = d->cls->open_file(d, name, kOpenRead, nullptr);
        ASSERT_NE(f, nullptr) << name;
        FSEntry e;
        ASSERT_EQ(f->ops->stat(f, &e), 0);
        EXPECT_EQ(e.inode, in_st.st_ino);
        EXPECT_EQ(file_close(&f), 0);
    }
    // "$conout" opened for writing maps to stdout, matched by inode against fstat(1).
    FSFile* f = d->cls->open_file(d, "$conout", kOpenNew, nullptr);
    ASSERT_NE(f, nullptr);
    FSEntry e;
    f->ops->stat(f, &e);
    EXPECT_EQ(e.inode, out_st.st_ino);
    EXPECT_EQ(file_close(&f), 0);
    // F_GETFD returns -1 on a closed descriptor, so 0 shows that closing the console file left fd
    // 1 open.
    EXPECT_EQ(fcntl(1, F_GETFD), 0); // still open
}

TEST_F(HostFixture, ChangeHookSeesWritesAndRenames) {
    std::vector<std::string> seen;
    // A captureless lambda converts to the hook's function-pointer type, and `hook_user` carries
    // the vector it appends to.
    d->change_hook = [](FSDriver*, const std::string& path, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(path);
    };
    d->hook_user = &seen;
    FSFile* f = d->cls->open_file(d, "h.txt", kOpenNew, nullptr);
    f->ops->write(f, "x", 1);
    file_close(&f);
    // Only a lower bound is checked for create, write and close. A rename reports exactly the old
    // path and then the new one.
    EXPECT_GE(seen.size(), 2u);
    seen.clear();
    d->cls->rename(d, "h.txt", "g.txt");
    EXPECT_EQ(seen, (std::vector<std::string>{"h.txt", "g.txt"}));
}

// Renaming onto an existing name fails with -1 and EEXIST, and the existing file keeps its
// content.
TEST_F(HostFixture, RenameNeverReplacesAnotherEntry) {
    write_file(dir / "a", "a");
    write_file(dir / "b", "b");
    EXPECT_EQ(d->cls->rename(d, "a", "b"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(dir / "b"), "b");
}

// After sorting, index 0 is the dangling link and index 2 is the link to "folder". A link to a
// folder opens as a folder but is not itself a directory. Removing either link leaves the folder's
// contents in place.
TEST_F(HostFixture, LinksAreListedAsLinksAndRemovedAlone) {
    std::filesystem::create_directory(dir / "folder");
    write_file(dir / "folder/inside", "x");
    symlink("folder", (dir / "to_folder").c_str());
    symlink("nowhere", (dir / "dangling").c_str());
    std::vector<FSEntry> entries = list();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "dangling");
    EXPECT_TRUE(entries[0].is_symlink());
    EXPECT_FALSE(entries[0].opens_as_folder());
    EXPECT_TRUE(entries[2].is_symlink());
    EXPECT_TRUE(entries[2].link_to_folder);
    EXPECT_TRUE(entries[2].opens_as_folder());
    EXPECT_FALSE(entries[2].is_directory());
    EXPECT_EQ(d->cls->remove(d, "to_folder"), 0);
    EXPECT_EQ(d->cls->remove(d, "dangling"), 0);
    EXPECT_EQ(read_file(dir / "folder/inside"), "x");
}

TEST_F(HostFixture, MakeDirSetTimeSetAttr) {
    // make_dir takes the new folder's write time, which stat then reports as mtime.
    EXPECT_EQ(d->cls->make_dir(d, "m", 500000000), 0);
    FSEntry e;
    d->cls->stat(d, "m", &e);
    EXPECT_TRUE(e.is_directory());
    EXPECT_EQ(e.mtime, 500000000);
    write_file(dir / "t", "");
    EXPECT_EQ(d->cls->set_time(d, "t", 600000000), 0);
    // Mode 0400 leaves no write bit, which stat reports as read-only.
    EXPECT_EQ(d->cls->set_attr(d, "t", 0400), 0);
    d->cls->stat(d, "t", &e);
    EXPECT_EQ(e.mtime, 600000000);
    EXPECT_TRUE(e.is_read_only());
    // An empty path names the mount root, and remove refuses it with -1.
    EXPECT_EQ(d->cls->remove(d, ""), -1); // never the root
}

// The creation time is the birth time, else the write time; never the inode-change time, which
// moves whenever a folder's entries or an entry's attributes change. A write time carried over
// from elsewhere (older than the birth time) is the creation time shown.
TEST_F(HostFixture, CreationTimeIsTheBirthTimeNeverTheInodeChangeTime) {
    // "born/later" exists so that a file can be moved from it into "born", which changes born's
    // entries.
    std::filesystem::create_directories(dir / "born/later");
    std::filesystem::create_directories(dir / "dated");
    struct statx born {};
    ASSERT_EQ(statx(AT_FDCWD, (dir / "born").c_str(), 0, STATX_BTIME | STATX_MTIME, &born), 0);
    // A second later an entry and an attribute change move the folder's write and change times.
    sleep(2);
    write_file(dir / "born/later/new.txt", "x");
    std::filesystem::rename(dir / "born/later/new.txt", dir / "born/new.txt");
    ASSERT_EQ(chmod((dir / "born").c_str(), 0750), 0);
    const struct timespec old_times[2] = {{1577880000, 0}, {1577880000, 0}}; // 2020-01-01
    // Setting "dated" to an old time makes its write time older than its birth time.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "dated").c_str(), old_times, 0), 0);
    struct stat changed {};
    ASSERT_EQ(stat((dir / "born").c_str(), &changed), 0);

    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "born", &e), 0);
    // The chmod above moved born's inode-change time, so a creation time equal to it would mean
    // the wrong field was used.
    EXPECT_NE(e.ctime, changed.st_ctim.tv_sec);
    // statx reports a birth time only when the filesystem supplies one, which the mask shows.
    // Without it, the creation time falls back to the write time.
    if (born.stx_mask & STATX_BTIME) {
        EXPECT_EQ(e.ctime, born.stx_btime.tv_sec);
        EXPECT_LT(e.ctime, e.mtime);
    } else {
        EXPECT_EQ(e.ctime, e.mtime);
    }
    ASSERT_EQ(d->cls->stat(d, "dated", &e), 0);
    EXPECT_EQ(e.ctime, 1577880000);
    // The listing and an open file's record say the same.
    for (const FSEntry& listed : list()) {
        if (listed.name == "dated") {
            EXPECT_EQ(listed.ctime, 1577880000);
        }
    }
    FSFile* f = d->cls->open_file(d, "born/new.txt", kOpenRead, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ops->stat(f, &e), 0);
    EXPECT_GT(e.ctime, 0);
    EXPECT_LE(e.ctime, e.mtime);
    file_close(&f);
}

// Each loop step adds one 200-byte folder while the full path plus another segment and a slash
// stays under PATH_MAX - 40.
TEST_F(HostFixture, PathsNearPathMax) {
    // Nest folders until the full path is a few bytes short of PATH_MAX, then work at the bottom.
    std::string rel;
    std::string segment(200, 's');
    while (dir.str().size() + 1 + rel.size() + segment.size() + 1 < PATH_MAX - 40) {
        rel += (rel.empty() ? "" : "/") + segment;
        ASSERT_EQ(d->cls->make_dir(d, rel, kTimeAllOnes), 0);
    }
    // With one slash after the mount folder and one after `rel`, the joined path is PATH_MAX - 1
    // bytes. Because the loop stopped, this last name is at most 239 bytes, inside the 255-byte
    // name limit.
    std::string name = rel + "/" + std::string(PATH_MAX - 2 - dir.str().size() - rel.size() - 1, 'f');
    ASSERT_GE(host_local_path(d, name).size(), PATH_MAX - 2u);
    FSFile* f = d->cls->open_file(d, name, kOpenNew, nullptr);
    ASSERT_NE(f, nullptr);
    f->ops->write(f, "deep", 4);
    EXPECT_EQ(file_close(&f), 0);
    FSEntry e;
    EXPECT_EQ(d->cls->stat(d, name, &e), 0);
    EXPECT_EQ(e.size, 4);
    // Replacing the last character keeps the target exactly as long as the source, so the rename
    // also works at the limit.
    EXPECT_EQ(d->cls->rename(d, name, name.substr(0, name.size() - 1) + "g"), 0);
}

// XDG_DATA_HOME is pointed into the scratch folder so the trash lands in dir/data/Trash. Only
// non-fatal EXPECTs follow, so the restore at the end always runs.
TEST_F(HostFixture, TrashKeepsTheFileAndItsRecord) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    write_file(dir / "gone.txt", "bye");
    write_file(dir / "gone2.txt", "bye2");
    EXPECT_EQ(host_remove_to_trash(d, "gone.txt"), 0);
    std::filesystem::rename(dir / "gone2.txt", dir / "gone.txt");
    // The second file of the same name is stored as "gone.txt.2", and the first keeps the plain
    // name.
    EXPECT_EQ(host_remove_to_trash(d, "gone.txt"), 0); // same name again: a second slot
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.txt"));
    EXPECT_EQ(read_file(dir / "data/Trash/files/gone.txt"), "bye");
    EXPECT_EQ(read_file(dir / "data/Trash/files/gone.txt.2"), "bye2");
    std::string info = read_file(dir / "data/Trash/info/gone.txt.trashinfo");
    // The info file starts with the "[Trash Info]" header, the absolute original path and a
    // DeletionDate key.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + (dir / "gone.txt").string() + "\nDeletionDate="),
              std::string::npos);
    std::filesystem::create_directory(dir / "emptydir");
    EXPECT_EQ(host_remove_to_trash(d, "emptydir"), 0); // a folder is removed, not trashed
    EXPECT_FALSE(std::filesystem::exists(dir / "emptydir"));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(HostFixture, VolumeQueries) {
    // `e1` and `e2` start at 9 so that the check on their sum shows free_space wrote zeros into
    // both.
    uint64_t total = 0, free = 0, e1 = 9, e2 = 9;
    EXPECT_EQ(d->cls->free_space(d, &total, &free, &e1, &e2), 0);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_EQ(e1 + e2, 0u);
    std::string label = "unset";
    EXPECT_EQ(d->cls->volume_label(d, &label), 0);
    EXPECT_NE(label, "unset");
    EXPECT_EQ(d->cls->is_read_only(d), 0);
    // test returns 1 for a working mount when given no extra argument.
    EXPECT_EQ(d->cls->test(d, nullptr), 1);
    std::vector<std::string> lines;
    d->cls->info_lines(d, &lines);
    ASSERT_FALSE(lines.empty());
    // rfind(prefix, 0) == 0 checks that the first line starts with "Mount point: /".
    EXPECT_EQ(lines[0].rfind("Mount point: /", 0), 0u);
}
