/*
 * Tests for the in-memory driver, reached only through the generic driver tables that every class
 * fills in: `mount_path` gives an `FSDriver`, whose `cls` makes folders, opens, stats, renames and
 * removes, and each open `FSFile` or `FSDir` is used through its `ops` table. The helpers below
 * wrap those calls so the tests can check names, sizes, times and contents. Files and folders are
 * closed through `file_close` and `dir_close`, and the driver through `driver_release`, each
 * taking the pointer's address; the test checks that `driver_release` sets the driver pointer to
 * null.
 */
#include <gtest/gtest.h>

#include "fs/classes.h"
#include "fs/fs_test_support.h"

using namespace tp::fs;

namespace {

// Makes a single read call of at most 1024 bytes from the current position, so it only suits small
// test files; a negative result is kept as an empty string rather than a resize to a huge size.
std::string read_all(FSFile* f) {
    std::string out(1024, '\0');
    int64_t n = f->ops->read(f, out.data(), out.size());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Creates `path` with kOpenNew and writes `text` in one call; `e`, when given, is the record the
// new file is to carry. The file is returned still open, and the caller must close it, because
// some tests keep using it.
FSFile* write_file(FSDriver* d, const std::string& path, const std::string& text,
                   const FSEntry* e = nullptr) {
    FSFile* f = d->cls->open_file(d, path, kOpenNew, e);
    if (f) f->ops->write(f, text.data(), text.size());
    return f;
}

std::vector<std::string> names_in(FSDriver* d, const std::string& path) {
    std::vector<std::string> out;
    FSDir* dir = d->cls->open_dir(d, path);
    FSEntry e;
    // Stops at the first nonzero answer from `next`, so a failed open just yields an empty list. A
    // trailing "/" marks folders, which lets the expected lists show file and folder apart.
    while (dir && dir->ops->next(dir, &e) == 0)
        out.push_back(e.name + (e.is_directory() ? "/" : ""));
    dir_close(&dir);
    return out;
}

} // namespace

TEST(MemoryDriver, FoldersFilesRenameRemove) {
    FSDriver* m = kMemoryClass.mount_path(nullptr, nullptr, "scratch", 0, {});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cls->make_dir(m, "a", 1234), 0);
    // A second make_dir of the same name must fail with EEXIST even when given another time; the
    // time 1234 from the first call is checked by stat below.
    EXPECT_EQ(m->cls->make_dir(m, "a", kTimeAllOnes), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(m->cls->make_dir(m, "missing/b", kTimeAllOnes), -1);
    FSFile* f = write_file(m, "a/x.txt", "hello\nworld\r\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(file_close(&f), 0);
    EXPECT_EQ(names_in(m, ""), (std::vector<std::string>{"a/"}));
    EXPECT_EQ(names_in(m, "a"), (std::vector<std::string>{"x.txt"}));

    FSEntry e;
    ASSERT_EQ(m->cls->stat(m, "a", &e), 0);
    EXPECT_TRUE(e.is_directory());
    EXPECT_EQ(e.mtime, 1234);
    ASSERT_EQ(m->cls->stat(m, "a/x.txt", &e), 0);
    // 13 is "hello\nworld\r\n" counted byte for byte: 5 + 1 + 5 + 2, so the stored content keeps
    // the CR LF ending as written.
    EXPECT_EQ(e.size, 13);
    EXPECT_FALSE(e.unix_layout);

    f = m->cls->open_file(m, "a/x.txt", kOpenRead, nullptr);
    std::string line;
    // read_line drops both "\n" and "\r\n", so both lines come back bare; the third call, at the
    // end of the data, returns nonzero.
    EXPECT_EQ(f->ops->read_line(f, &line), 0);
    EXPECT_EQ(line, "hello");
    EXPECT_EQ(f->ops->read_line(f, &line), 0);
    EXPECT_EQ(line, "world");
    EXPECT_NE(f->ops->read_line(f, &line), 0);
    // An open reader keeps its content when the name goes away.
    EXPECT_EQ(m->cls->remove(m, "a/x.txt"), 0);
    f->ops->seek(f, 0, kSeekSet);
    EXPECT_EQ(read_all(f), "hello\nworld\r\n");
    file_close(&f);

    EXPECT_EQ(m->cls->make_dir(m, "a/b", kTimeAllOnes), 0);
    EXPECT_EQ(m->cls->rename(m, "a", "a/b/c"), -1); // a folder into itself
    EXPECT_EQ(m->cls->remove(m, "a"), -1);          // not empty
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_EQ(m->cls->rename(m, "a", "z"), 0);
    EXPECT_EQ(names_in(m, ""), (std::vector<std::string>{"z/"}));
    driver_release(&m);
    EXPECT_EQ(m, nullptr);
}

TEST(MemoryDriver, PendingRecordAndStreamRecord) {
    FSDriver* m = kMemoryClass.mount_path(nullptr, nullptr, "scratch", 0, {});
    FSEntry rec;
    rec.unix_layout = true; // converted to the class's own layout at close
    rec.mode = kModeRegular | 0444;
    rec.mtime = 86400;
    FSFile* f = write_file(m, "r.bin", "abcdef", &rec);
    // Cutting the file to 3 bytes before close must win over the 6 written, and the record's mtime
    // and 0444 mode must appear in stat after close.
    EXPECT_EQ(f->ops->set_length(f, 3), 0);
    file_close(&f);
    FSEntry e;
    ASSERT_EQ(m->cls->stat(m, "r.bin", &e), 0);
    EXPECT_EQ(e.mtime, 86400);
    EXPECT_TRUE(e.is_read_only());
    EXPECT_EQ(e.size, 3);

    f = m->cls->open_file(m, "r.bin", kOpenRead, nullptr);
    // io_over_file presents the open file as a set of stream callbacks. The buffer starts zeroed,
    // so after the 3-byte read, std::string(buf) ends at "abc".
    FSIoFuncs io = io_over_file(f);
    void* h = io.open(io.opaque, "r.bin", 1);
    char buf[8] = {};
    EXPECT_EQ(io.read(io.opaque, h, buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf), "abc");
    EXPECT_EQ(io.seek(io.opaque, h, 1, kSeekSet), 0);
    EXPECT_EQ(io.tell(io.opaque, h), 1);
    EXPECT_EQ(io.close(io.opaque, h), 0);
    EXPECT_EQ(f->refs, 1); // the record's close leaves the file open
    file_close(&f);
    driver_release(&m);
}
