/*
 * Tests copy_file between the host file system and an in-memory driver that fails on demand. It
 * covers chunked progress reports, cancellation, the kernel's copy across file systems, files that
 * report no length, kept times, cleanup after failed writes and cancels, layout conversion of
 * attributes, and skips. Recorder gathers what the progress and failure callbacks see through
 * FSCopyParams::user, and delete_source turns a copy into a move. CopyFixture mounts both drivers
 * and clears the fault settings before and after each test, so faults set by one test never reach
 * another.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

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

struct CopyFixture : ::testing::Test {
    TempDir dir;
    FSDriver* host = nullptr;
    FSDriver* mem = nullptr;
    void SetUp() override {
        // The host driver is rooted at the temp folder, so names like "big" refer to files inside
        // it.
        host = kHostClass.mount_path(nullptr, nullptr, dir.str(), kOpenProbe, {});
        mem = tp::test::kFaultyClass.mount_path(nullptr, nullptr, "mem", 0, {});
        tp::test::faults() = {};
    }
    void TearDown() override {
        driver_release(&host);
        driver_release(&mem);
        tp::test::faults() = {};
    }
};

struct Recorder {
    std::vector<int64_t> chunks;
    // record_progress answers 0 when the number of chunks seen so far equals this value; -1 never
    // matches, so there is no cancel.
    int cancel_at = -1; // answer 0 on this call
    int failures = 0;
    // errno as it stood when the failure hook last ran; it stays -1 if the hook never runs.
    int failure_errno = -1;
    std::vector<std::string> events;
};

// Records each chunk length and ignores the other two arguments. Returning 0 asks copy_file to
// stop.
int record_progress(int64_t chunk, int64_t, int64_t, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->chunks.push_back(chunk);
    return static_cast<int>(r->chunks.size()) == r->cancel_at ? 0 : 1;
}

int record_failure(FSDriver*, const std::string&, FSCopyParams* p) {
    auto* r = static_cast<Recorder*>(p->user);
    ++r->failures;
    r->failure_errno = errno;
    return 0;
}

// A move: the source goes once the target is in place.
int delete_source(FSDriver* d, const std::string& path, void* user) {
    static_cast<Recorder*>(user)->events.push_back("source " + path);
    return d->cls->remove(d, path) == 0;
}

FSCopyParams params_for(Recorder* r) {
    FSCopyParams p;
    p.user = r;
    p.progress = record_progress;
    p.failure = record_failure;
    return p;
}

bool mem_has(FSDriver* m, const std::string& path) {
    return m->cls->stat(m, path, nullptr) == 0;
}

} // namespace

TEST_F(CopyFixture, HostToHostReportsChunksAndCancelsWithinOne) {
    // 3 MiB in 1 MiB buffers gives three full chunks.
    write_file(dir / "big", std::string(3 << 20, 'b'));
    Recorder r;
    FSCopyParams p = params_for(&r);
    p.buffer_size = 1 << 20;
    EXPECT_EQ(copy_file(host, host, "copy", "big", nullptr, &p), 1);
    EXPECT_EQ(r.chunks, (std::vector<int64_t>{1 << 20, 1 << 20, 1 << 20}));
    EXPECT_EQ(read_file(dir / "copy"), read_file(dir / "big"));

    Recorder c;
    // Cancels on the second report. The test expects no third chunk, ECANCELED in the failure
    // hook, and no target file.
    c.cancel_at = 2;
    p = params_for(&c);
    p.buffer_size = 1 << 20;
    EXPECT_EQ(copy_file(host, host, "cancelled", "big", nullptr, &p), 0);
    EXPECT_EQ(c.chunks.size(), 2u); // nothing copied after the cancel
    EXPECT_EQ(c.failure_errno, ECANCELED);
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled")); // no partial target
}

// Into another file system the kernel's own copy is refused once: the next files of the
// operation go straight to the slower method, and every copy is whole.
TEST_F(CopyFixture, AnotherFileSystemIsAskedOncePerOperation) {
    struct statfs here, shm;
    // statfs type codes tell file systems apart. If /dev/shm has the same type as the temp folder,
    // there is no second file system to test with.
    if (statfs(dir.str().c_str(), &here) != 0 || statfs("/dev/shm", &shm) != 0 || here.f_type == shm.f_type)
        GTEST_SKIP() << "no second file system in /dev/shm";
    std::string folder = "/dev/shm/tptest-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    FSDriver* away = kHostClass.mount_path(nullptr, nullptr, folder, kOpenProbe, {});
    ASSERT_NE(away, nullptr);
    Recorder r;
    FSCopyParams p = params_for(&r);
    p.buffer_size = 1 << 20;
    write_file(dir / "one", std::string(3 << 20, '1'));
    write_file(dir / "two", "two");
    EXPECT_EQ(copy_file(away, host, "one", "one", nullptr, &p), 1);
    // After the first copy the params remember a method for this target folder, and the second
    // copy must keep it instead of asking again.
    EXPECT_NE(p.host_method.method, 0);
    EXPECT_EQ(p.host_method.target_folder, folder);
    const FSCopyParams::HostMethod after_first = p.host_method;
    EXPECT_EQ(copy_file(away, host, "two", "two", nullptr, &p), 1);
    EXPECT_EQ(p.host_method.method, after_first.method);
    EXPECT_EQ(read_file(folder + "/one"), read_file(dir / "one"));
    EXPECT_EQ(read_file(folder + "/two"), "two");

    // On one file system nothing is refused.
    FSCopyParams same = params_for(&r);
    // Fresh params on a single file system leave the method at 0, since nothing was refused.
    EXPECT_EQ(copy_file(host, host, "three", "two", nullptr, &same), 1);
    EXPECT_EQ(same.host_method.method, 0);
    driver_release(&away);
    std::filesystem::remove_all(folder);
}

// The system's own files report no length; the kernel's copy answers 0 for them as it does at
// the end of a file. The copy holds what a read gives.
TEST_F(CopyFixture, AFileThatReportsNoLengthIsCopiedWhole) {
    const std::string expected = read_file("/proc/version");
    struct stat st;
    // Skipped unless /proc/version has content yet reports size 0, the case under test.
    if (expected.empty() || stat("/proc/version", &st) != 0 || st.st_size != 0)
        GTEST_SKIP() << "no /proc/version of length 0";
    FSDriver* proc = kHostClass.mount_path(nullptr, nullptr, "/proc", kOpenProbe, {});
    ASSERT_NE(proc, nullptr);
    Recorder r;
    FSCopyParams p = params_for(&r);
    EXPECT_EQ(copy_file(host, proc, "version", "version", nullptr, &p), 1);
    EXPECT_EQ(read_file(dir / "version"), expected);
    driver_release(&proc);
}

TEST_F(CopyFixture, ZeroLengthCopiesKeepTimes) {
    write_file(dir / "empty", "");
    // times[0] is the access time and times[1] the modification time; only the modification time
    // is checked after the copy.
    struct timespec times[2] = {{1111111111, 0}, {1222222222, 0}};
    utimensat(AT_FDCWD, (dir / "empty").c_str(), times, 0);
    for (FSDriver* target : {host, mem}) {
        Recorder r;
        FSCopyParams p = params_for(&r);
        ASSERT_EQ(copy_file(target, host, "empty2", "empty", nullptr, &p), 1) << target->cls->name;
        EXPECT_EQ(r.chunks, std::vector<int64_t>{0}); // one zero-length report
        FSEntry e;
        ASSERT_EQ(target->cls->stat(target, "empty2", &e), 0);
        EXPECT_EQ(e.size, 0);
        EXPECT_EQ(e.mtime, 1222222222);
    }
}

TEST_F(CopyFixture, FailedWritesLeaveNoTargetAndKeepTheSource) {
    write_file(dir / "src", std::string(10000, 's'));
    // With 1000-byte buffers the 10000-byte file takes ten writes. The fault comes after 0, 1 or 3
    // writes have gone through, and every case must end alike: one failure with ENOSPC, no target,
    // and no move.
    for (int fail_after : {0, 1, 3}) {
        SCOPED_TRACE(fail_after);
        tp::test::faults() = {};
        tp::test::faults().fail_after_writes = fail_after;
        Recorder r;
        FSCopyParams p = params_for(&r);
        p.buffer_size = 1000;
        p.copied_source = delete_source; // a move
        EXPECT_EQ(copy_file(mem, host, "dst", "src", nullptr, &p), 0);
        EXPECT_EQ(r.failures, 1);
        EXPECT_EQ(r.failure_errno, ENOSPC);
        EXPECT_TRUE(r.events.empty()); // the source was never offered for deletion
        EXPECT_FALSE(mem_has(mem, "dst"));
        EXPECT_EQ(read_file(dir / "src").size(), 10000u);
    }
    tp::test::faults() = {};
    tp::test::faults().fail_set_length = true; // only files of a megabyte and more are preallocated
    // 2 MiB, so that preallocation, and the failure injected into it, take place.
    write_file(dir / "big", std::string(2 << 20, 'b'));
    EXPECT_EQ(copy_file(mem, host, "dst", "big", nullptr, nullptr), 0);
    EXPECT_FALSE(mem_has(mem, "dst"));
    tp::test::faults() = {};
    // A failure at close must also remove the target.
    tp::test::faults().fail_close = true;
    EXPECT_EQ(copy_file(mem, host, "dst", "src", nullptr, nullptr), 0);
    EXPECT_FALSE(mem_has(mem, "dst"));

    // With faults cleared the same move succeeds, and delete_source is offered the source exactly
    // once.
    tp::test::faults() = {};
    Recorder ok;
    FSCopyParams p = params_for(&ok);
    p.copied_source = delete_source;
    EXPECT_EQ(copy_file(mem, host, "dst", "src", nullptr, &p), 1);
    EXPECT_EQ(ok.events, std::vector<std::string>{"source src"});
    EXPECT_FALSE(std::filesystem::exists(dir / "src"));
}

TEST_F(CopyFixture, CancelOfTheGenericLoopRemovesThePartialTarget) {
    write_file(dir / "src", std::string(5000, 's'));
    Recorder r;
    r.cancel_at = 2;
    FSCopyParams p = params_for(&r);
    p.buffer_size = 1000;
    EXPECT_EQ(copy_file(mem, host, "dst", "src", nullptr, &p), 0);
    EXPECT_EQ(r.chunks.size(), 2u);
    EXPECT_EQ(r.failure_errno, ECANCELED);
    EXPECT_FALSE(mem_has(mem, "dst"));
}

TEST_F(CopyFixture, LayoutsConvertBothWays) {
    write_file(dir / "ro", "read only");
    // 0444 has no write bit, which the mem driver's non-Unix layout shows as read-only; 9 is the
    // length of "read only".
    chmod((dir / "ro").c_str(), 0444);
    ASSERT_EQ(copy_file(mem, host, "ro", "ro", nullptr, nullptr), 1);
    FSEntry e;
    mem->cls->stat(mem, "ro", &e);
    EXPECT_FALSE(e.unix_layout);
    EXPECT_TRUE(e.is_read_only());
    EXPECT_EQ(e.size, 9);

    FSFile* f = mem->cls->open_file(mem, "w", kOpenNew, nullptr);
    f->ops->write(f, "win", 3);
    file_close(&f);
    // The host copy must lack the owner write bit 0200.
    mem->cls->set_attr(mem, "w", kAttrReadOnly | kAttrTemporary | kAttrArchive);
    ASSERT_EQ(copy_file(host, mem, "w", "w", nullptr, nullptr), 1);
    struct stat st;
    stat((dir / "w").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0200, 0u);
    EXPECT_EQ(read_file(dir / "w"), "win");

    FSEntry win;
    win.attributes = kAttrDirectory | kAttrReadOnly | kAttrSparse;
    win.mtime = 5;
    // true converts Windows attributes into a Unix record and false converts back; directory,
    // read-only and mtime survive the round trip.
    FSEntry unix_rec = convert_entry(win, true);
    EXPECT_TRUE(unix_rec.is_directory());
    EXPECT_TRUE(unix_rec.is_read_only());
    EXPECT_EQ(unix_rec.mtime, 5);
    FSEntry back = convert_entry(unix_rec, false);
    EXPECT_EQ(back.attributes, kAttrDirectory | kAttrReadOnly); // the sparse bit does not travel
}

TEST_F(CopyFixture, SkipsDeclinesAndCopiesOntoItself) {
    write_file(dir / "s", "data");
    Recorder r;
    FSCopyParams p = params_for(&r);
    // The hook declines when the size is 4, the length of "data", so copying s to t is skipped
    // with failure_errno 0.
    p.overwrite = [](FSDriver*, FSDriver*, const std::string&, const std::string&, int64_t size, void*) {
        return size == 4 ? 0 : 1;
    };
    EXPECT_EQ(copy_file(host, host, "t", "s", nullptr, &p), 0);
    EXPECT_EQ(r.failure_errno, 0); // a skip is no error
    EXPECT_FALSE(std::filesystem::exists(dir / "t"));

    Recorder same;
    p = params_for(&same);
    // Source and target are the same path: refused with EINVAL, and the file is left as it was.
    EXPECT_EQ(copy_file(host, host, "s", "s", nullptr, &p), 0);
    EXPECT_EQ(same.failure_errno, EINVAL);
    EXPECT_EQ(read_file(dir / "s"), "data");

    Recorder declined;
    p = params_for(&declined);
    // copied_target answering 0 declines the finished target, so the move never deletes the source
    // and no error is reported.
    p.copied_target = [](FSDriver*, const std::string&, void*) { return 0; };
    p.copied_source = delete_source;
    EXPECT_EQ(copy_file(mem, host, "s", "s", nullptr, &p), 0);
    EXPECT_TRUE(declined.events.empty());
    EXPECT_EQ(declined.failure_errno, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "s"));
}
