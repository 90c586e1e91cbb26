// Copy, move, rename and the overwrite answers through the transfer, on real folders and in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/ops_fault_driver_support.h"
#include "engine/ops_test_support.h"
#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/zip.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"
#include "support/test_env.h"

using namespace tp::ops;
using namespace tp::fs;
using tp::test::FileMap;
using tp::test::read_file;
using tp::test::ScriptedHandler;
using tp::test::TempDir;
using tp::test::write_file;
namespace stdfs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder with empty src and dst subfolders and its own FSRoot; a
// failing root_init aborts the test in SetUp. Drivers mounted by a test hang off this root and are
// released by that test before TearDown releases the root.
struct TransferFixture : ::testing::Test {
    TempDir dir;
    FSRoot root;
    void SetUp() override {
        ASSERT_EQ(root_init(&root), 0);
        stdfs::create_directories(dir / "src");
        stdfs::create_directories(dir / "dst");
    }
    void TearDown() override { root_release(&root); }

    // A record from the folder `from` (names in it) to the folder `to` with a target name.
    void fill(OperationRecord* r, OperationKind kind, const std::string& from, std::vector<std::string> names,
              const std::string& to, const std::string& target_name = {}) {
        r->kind = kind;
        ASSERT_TRUE(r->source.open(&root, from));
        ASSERT_TRUE(r->target.open(&root, to));
        r->names = std::move(names);
        r->target_name = target_name;
        // A 4096-byte buffer makes any file larger than that go through several read and write
        // rounds.
        r->buffer_size = 4096;
        // Rename records skip the count; for copies and moves count_selection fills r->totals
        // here, so the totals can be checked before run_transfer is called.
        if (kind != OperationKind::Rename) {
            ASSERT_EQ(count_selection(r), 0);
        }
    }
    std::string src() const { return (dir / "src").string(); }
    std::string dst() const { return (dir / "dst").string(); }
};

// A member of a password zip copied with a password that does not fit: the failure box is told
// so (it says "Bad password"), the other member is copied and nothing half-made is left.
TEST_F(TransferFixture, CopyOutOfAZipWithAWrongPasswordReportsIt) {
    // The archive is built with the external zip program, so this test depends on that tool being
    // present.
    TP_REQUIRE_TOOL("zip");
    write_file(dir / "src/a.txt", "alpha");
    write_file(dir / "src/b.txt", "beta");
    // Only a.txt gets a password (-P); b.txt is then added to the same archive with none, so just
    // one of the two members needs a password.
    ASSERT_EQ(tp::test::run({"zip", "-q", "-P", "secret", "../enc.zip", "a.txt"}, src()).status, 0);
    ASSERT_EQ(tp::test::run({"zip", "-q", "../enc.zip", "b.txt"}, src()).status, 0);
    // The callback always offers "wrong" and returns 1. It is cleared once the run is over, so
    // nothing after the transfer meets it.
    root.callbacks.password = [](int, const std::string&, std::string* password, void*) {
        *password = "wrong";
        return 1;
    };
    OperationRecord r;
    fill(&r, OperationKind::Copy, (dir / "enc.zip").string(), {"a.txt", "b.txt"}, dst());
    ScriptedHandler h;
    run_transfer(r, h);
    root.callbacks.password = nullptr;
    // Exactly one failure, carrying EKEYREJECTED: only the encrypted member fails, and b.txt is
    // still copied.
    EXPECT_EQ(h.failure_errors, std::vector<int>{EKEYREJECTED});
    EXPECT_FALSE(stdfs::exists(dir / "dst/a.txt"));
    EXPECT_EQ(read_file(dir / "dst/b.txt"), "beta");
}

TEST_F(TransferFixture, CopyIntoAFolderAndUnderANewName) {
    write_file(dir / "src/a.txt", "alpha");
    stdfs::create_directories(dir / "src/tree/sub");
    write_file(dir / "src/tree/sub/b.txt", "beta");
    {
        OperationRecord r;
        fill(&r, OperationKind::Copy, src(), {"a.txt", "tree"}, dst());
        // Two files (a.txt and tree/sub/b.txt), two folders (tree and tree/sub), and 9 bytes from
        // 5 for "alpha" plus 4 for "beta".
        EXPECT_EQ(r.totals.files, 2);
        EXPECT_EQ(r.totals.folders, 2);
        EXPECT_EQ(r.totals.bytes, 9);
        ScriptedHandler h;
        TransferResult res = run_transfer(r, h);
        EXPECT_EQ(res.end, TransferEnd::Completed);
        EXPECT_EQ(res.files_done, 2);
        EXPECT_EQ(h.last_total_percent, 100);
    }
    EXPECT_EQ(read_file(dir / "dst/a.txt"), "alpha");
    EXPECT_EQ(read_file(dir / "dst/tree/sub/b.txt"), "beta");
    // A copy leaves its source in place.
    EXPECT_EQ(read_file(dir / "src/a.txt"), "alpha");
    {
        // A typed new name: the single file takes it.
        OperationRecord r;
        fill(&r, OperationKind::Copy, src(), {"a.txt"}, dst());
        // A bare name with a single selected file becomes target_name, so the file lands in dst
        // under that name.
        ASSERT_EQ(set_target_from_text(&r, &root, "renamed.txt"), 0);
        EXPECT_EQ(r.target_name, "renamed.txt");
        ScriptedHandler h;
        EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Completed);
        EXPECT_EQ(read_file(dir / "dst/renamed.txt"), "alpha");
    }
    {
        // Several entries to a new name: a folder of that name holds them.
        OperationRecord r;
        fill(&r, OperationKind::Copy, src(), {"a.txt", "tree"}, dst());
        // Two entries sent to a path that does not exist yet: that path is created as a folder and
        // both entries go inside it.
        ASSERT_EQ(set_target_from_text(&r, &root, dst() + "/newdir"), 0);
        ScriptedHandler h;
        EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Completed);
        EXPECT_EQ(read_file(dir / "dst/newdir/a.txt"), "alpha");
        EXPECT_EQ(read_file(dir / "dst/newdir/tree/sub/b.txt"), "beta");
    }
}

// With zero bytes in total, the overall percentage must still end at 100.
TEST_F(TransferFixture, ZeroLengthFileCopiesAndReportsAll) {
    write_file(dir / "src/empty", "");
    OperationRecord r;
    fill(&r, OperationKind::Copy, src(), {"empty"}, dst());
    ScriptedHandler h;
    EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Completed);
    EXPECT_TRUE(stdfs::exists(dir / "dst/empty"));
    EXPECT_EQ(h.last_total_percent, 100);
}

// Recursion is reported whenever the target lies inside a selected folder, for a subfolder and for
// the folder itself. Copying a file onto its own folder counts as CopyToItself, whether the target
// name is the same name or empty.
TEST_F(TransferFixture, TargetChecks) {
    stdfs::create_directories(dir / "src/tree/sub");
    write_file(dir / "src/a.txt", "x");
    OperationRecord r;
    // Copying tree into its own subfolder tree/sub.
    fill(&r, OperationKind::Copy, src(), {"tree"}, src() + "/tree/sub");
    EXPECT_EQ(check_target(r), TargetCheck::Recursion);
    // The target is reopened on the same record, so check_target is run again without calling fill
    // again.
    ASSERT_TRUE(r.target.open(&root, src() + "/tree"));
    EXPECT_EQ(check_target(r), TargetCheck::Recursion);
    OperationRecord s;
    fill(&s, OperationKind::Copy, src(), {"a.txt"}, src(), "a.txt");
    EXPECT_EQ(check_target(s), TargetCheck::CopyToItself);
    s.target_name.clear();
    EXPECT_EQ(check_target(s), TargetCheck::CopyToItself);
    s.target_name = "A.txt"; // another name on this system, where case counts
    EXPECT_EQ(check_target(s), TargetCheck::Ok);
    OperationRecord t;
    fill(&t, OperationKind::Copy, src(), {"tree"}, dst());
    EXPECT_EQ(check_target(t), TargetCheck::Ok);
}

// A move inside one volume must reuse the same folder rather than copy and delete it.
TEST_F(TransferFixture, MoveOnOneVolumeIsARename) {
    stdfs::create_directories(dir / "src/tree/sub");
    write_file(dir / "src/tree/sub/f", "data");
    struct stat before;
    ASSERT_EQ(stat((dir / "src/tree").c_str(), &before), 0);
    OperationRecord r;
    fill(&r, OperationKind::Move, src(), {"tree"}, dst());
    EXPECT_TRUE(move_is_rename(r));
    ScriptedHandler h;
    TransferResult res = run_transfer(r, h);
    EXPECT_EQ(res.end, TransferEnd::Completed);
    struct stat after;
    ASSERT_EQ(stat((dir / "dst/tree").c_str(), &after), 0);
    // An unchanged inode shows the folder was renamed, not rebuilt at its new place.
    EXPECT_EQ(before.st_ino, after.st_ino); // the same folder, renamed in one step
    EXPECT_FALSE(stdfs::exists(dir / "src/tree"));
    // A move inside one folder under a new name: the new name is the one to focus.
    OperationRecord r2;
    fill(&r2, OperationKind::Move, dst(), {"tree"}, dst(), "renamed");
    // The same ScriptedHandler is used again for the second record.
    EXPECT_EQ(run_transfer(r2, h).focus_name, "renamed");
    EXPECT_EQ(read_file(dir / "dst/renamed/sub/f"), "data");
}

TEST_F(TransferFixture, MoveAcrossDriversDeletesEachSourceAfterItsCopy) {
    stdfs::create_directories(dir / "src/tree/sub");
    write_file(dir / "src/tree/sub/f1", "one");
    write_file(dir / "src/tree/f2", "two");
    // A memory-backed driver puts the target under a different driver than the source.
    FSDriver* mem = kMemoryClass.mount_path(&root, nullptr, "mem", 0, {});
    OperationRecord r;
    fill(&r, OperationKind::Move, src(), {"tree"}, dst());
    // Swapping the target for the memory driver is what makes move_is_rename false below.
    r.target.assign(FSLocation{mem, ""});
    EXPECT_FALSE(move_is_rename(r));
    ScriptedHandler h;
    EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Completed);
    EXPECT_FALSE(stdfs::exists(dir / "src/tree"));
    FileMap got = tp::test::read_all(&mem, tp::test::Kind::Memory);
    // Both files arrive with their folder structure, and the whole source tree is gone, because
    // each source is deleted after its own copy succeeds.
    EXPECT_EQ(got, (FileMap{{"tree/f2", "two"}, {"tree/sub/f1", "one"}}));
    driver_release(&mem);
}

// When a move goes into a zip that is still being built, the sources are not deleted during the
// transfer. They are listed in pending_removals and removed only after the caller has finished the
// container.
TEST_F(TransferFixture, MoveIntoAnArchiveBeingMadeRemovesSourcesOnlyOnceItIsComplete) {
    stdfs::create_directories(dir / "src/tree/sub");
    write_file(dir / "src/tree/sub/f1", "one");
    write_file(dir / "src/tree/f2", "two");
    FSDriver* zip = tp::test::make_target(tp::test::Kind::Zip, dir.str());
    ASSERT_TRUE(zip);
    OperationRecord r;
    fill(&r, OperationKind::Move, src(), {"tree"}, dst());
    r.target.assign(FSLocation{zip, ""});
    ScriptedHandler h;
    TransferResult res = run_transfer(r, h);
    EXPECT_EQ(res.end, TransferEnd::Completed);
    // Nothing is gone while the archive still lacks its directory.
    EXPECT_TRUE(stdfs::exists(dir / "src/tree/sub/f1"));
    EXPECT_TRUE(stdfs::exists(dir / "src/tree/f2"));
    EXPECT_EQ(res.pending_removals.size(), 4u); // two files and their two folders
    // The record's hold on the zip driver is released before container_finish writes the archive.
    r.target.release();
    ASSERT_EQ(container_finish(zip), 0);
    // remove_moved_sources works through the pending list and reports success.
    EXPECT_TRUE(remove_moved_sources(r, res, h));
    EXPECT_FALSE(stdfs::exists(dir / "src/tree"));
    FileMap got = tp::test::read_all(&zip, tp::test::Kind::Zip);
    EXPECT_EQ(got, (FileMap{{"tree/f2", "two"}, {"tree/sub/f1", "one"}}));
    driver_release(&zip);
}

// An image keeps what it receives in memory until it is written back; a failed write must not
// cost the moved files.
TEST_F(TransferFixture, MoveIntoADiskImageWritesTheImageBeforeRemovingSources) {
    // The passing run comes first and moves both files away, so each round writes them again. The
    // fault plan is handed to the image only on the failing round.
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "image cannot be written" : "image written");
        write_file(dir / "src/a.txt", "alpha");
        write_file(dir / "src/b.txt", "beta");
        tp::test::FaultPlan plan;
        // The first write of the image is made to fail.
        if (failing) plan.fail_write_at = 1;
        FSDriver* dsk = tp::test::make_target(tp::test::Kind::Dsk, dir.str(), failing ? &plan : nullptr);
        ASSERT_TRUE(dsk);
        OperationRecord r;
        fill(&r, OperationKind::Move, src(), {"a.txt", "b.txt"}, dst());
        r.target.assign(FSLocation{dsk, ""});
        ScriptedHandler h;
        TransferResult res = run_transfer(r, h);
        r.target.release();
        if (failing) {
            EXPECT_EQ(res.end, TransferEnd::Failed);
            EXPECT_EQ(read_file(dir / "src/a.txt"), "alpha");
            EXPECT_EQ(read_file(dir / "src/b.txt"), "beta");
            // The sources are still there after the failed write.
            driver_release(&dsk);
            continue;
        }
        EXPECT_EQ(res.end, TransferEnd::Completed);
        EXPECT_FALSE(stdfs::exists(dir / "src/a.txt"));
        EXPECT_FALSE(stdfs::exists(dir / "src/b.txt"));
        FileMap got = tp::test::read_all(&dsk, tp::test::Kind::Dsk);
        ASSERT_EQ(got.size(), 2u);
        // Names come back upper case in the image.
        EXPECT_EQ(got["A.TXT"].substr(0, got["A.TXT"].find('\x1A')), "alpha"); // records padded with ^Z
        EXPECT_EQ(got["B.TXT"].substr(0, got["B.TXT"].find('\x1A')), "beta");
        driver_release(&dsk);
    }
}

// Every case runs on a freshly prepared pair of folders. The handler replies with the scripted
// answers in order, and the case sets how many questions must have been asked.
TEST_F(TransferFixture, OverwriteAnswers) {
    // Three sources, all with older or newer targets: each answer does what it says.
    auto prepare = [&] {
        stdfs::remove_all(dir / "src");
        stdfs::remove_all(dir / "dst");
        stdfs::create_directories(dir / "src");
        stdfs::create_directories(dir / "dst");
        for (const char* n : {"1", "2", "3"}) {
            write_file(dir / "src" / n, std::string("new") + n);
            write_file(dir / "dst" / n, std::string("old") + n);
        }
        // Target 2 is newer than its source, 1 and 3 are older.
        auto set = [&](const stdfs::path& p, time_t t) {
            struct timespec ts[2] = {{t, 0}, {t, 0}};
            utimensat(AT_FDCWD, p.c_str(), ts, 0);
        };
        for (const char* n : {"1", "2", "3"})
            set(dir / "src" / n, 2000000000);
        set(dir / "dst/1", 1000000000);
        set(dir / "dst/2", 2100000000);
        set(dir / "dst/3", 1000000000);
    };
    // Example: YesToOlder gives "non". Targets 1 and 3 are older than their sources and are
    // overwritten, target 2 is newer and is kept, and since the answer covers all files only one
    // question is asked.
    struct Case {
        std::vector<Answer> answers;
        std::string expected; // the content letters of targets 1, 2, 3: n new, o old
        size_t questions;
        TransferEnd end;
    } cases[] = {
        {{Answer::Yes, Answer::Yes, Answer::Yes}, "nnn", 3, TransferEnd::Completed},
        {{Answer::No, Answer::Yes, Answer::No}, "ono", 3, TransferEnd::Completed},
        {{Answer::NoToAll}, "ooo", 1, TransferEnd::Completed},
        {{Answer::YesToAll}, "nnn", 1, TransferEnd::Completed},
        {{Answer::YesToOlder}, "non", 1, TransferEnd::Completed},
        {{Answer::Yes, Answer::Cancel}, "noo", 2, TransferEnd::Stopped},
    };
    for (const Case& c : cases) {
        prepare();
        OperationRecord r;
        fill(&r, OperationKind::Copy, src(), {"1", "2", "3"}, dst());
        ScriptedHandler h;
        h.overwrite_answers.assign(c.answers.begin(), c.answers.end());
        TransferResult res = run_transfer(r, h);
        EXPECT_EQ(res.end, c.end);
        EXPECT_EQ(h.asked.size(), c.questions);
        std::string got;
        for (const char* n : {"1", "2", "3"})
            got += read_file(dir / "dst" / n).substr(0, 1);
        // Printing the first answer as a number shows which case failed.
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.answers.front());
        // A skipped file still counts: the total reaches 100 % whenever the transfer ran to its end.
        if (c.end == TransferEnd::Completed) {
            EXPECT_EQ(h.last_total_percent, 100);
        }
    }
}

// The target is made read-only (0444) and the move replaces it with one question. Afterwards dst
// holds a single entry, with no temporary or backup file left beside the new f.
TEST_F(TransferFixture, OverwritingByRenameKeepsTheOldTargetUntilTheRenameWorked) {
    write_file(dir / "src/f", "new");
    write_file(dir / "dst/f", "old");
    chmod((dir / "dst/f").c_str(), 0444);
    OperationRecord r;
    fill(&r, OperationKind::Move, src(), {"f"}, dst());
    ScriptedHandler h;
    EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Completed);
    EXPECT_EQ(h.asked.size(), 1u);
    EXPECT_EQ(read_file(dir / "dst/f"), "new");
    EXPECT_FALSE(stdfs::exists(dir / "src/f"));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir / "dst"), stdfs::directory_iterator()), 1);
}

// With a mask as the target name, a move renames each file in its own source folder even though
// dst is given as the target. The focus goes to the last renamed entry, b.txt.
TEST_F(TransferFixture, RenameByMaskAndRename) {
    write_file(dir / "src/a.doc", "a");
    write_file(dir / "src/b.doc", "b");
    OperationRecord r;
    fill(&r, OperationKind::Move, src(), {"a.doc", "b.doc"}, dst(), "*.txt");
    ScriptedHandler h;
    TransferResult res = run_transfer(r, h);
    EXPECT_EQ(res.end, TransferEnd::Completed);
    EXPECT_EQ(res.focus_name, "b.txt");
    EXPECT_EQ(read_file(dir / "src/a.txt"), "a"); // renamed in its own folder
    EXPECT_EQ(read_file(dir / "src/b.txt"), "b");

    OperationRecord n;
    // A plain Rename record with a new name; fill does not count the selection for it.
    fill(&n, OperationKind::Rename, src(), {"a.txt"}, src(), "c.txt");
    res = run_transfer(n, h);
    EXPECT_EQ(res.end, TransferEnd::Completed);
    EXPECT_EQ(res.focus_name, "c.txt");
    EXPECT_EQ(read_file(dir / "src/c.txt"), "a");
    OperationRecord m;
    fill(&m, OperationKind::Rename, src(), {"missing"}, src(), "d.txt");
    // Renaming an entry that does not exist ends as Failed.
    EXPECT_EQ(run_transfer(m, h).end, TransferEnd::Failed);
}

TEST_F(TransferFixture, ReadOnlyTarget) {
    // An ISO image built from one file serves as the target; the run ends as ReadOnlyTarget.
    FSDriver* iso = tp::test::make_source(tp::test::Kind::Iso, {{"x", "y"}}, dir.str());
    ASSERT_TRUE(iso);
    write_file(dir / "src/a", "a");
    OperationRecord r;
    fill(&r, OperationKind::Copy, src(), {"a"}, dst());
    r.target.assign(FSLocation{iso, ""});
    ScriptedHandler h;
    EXPECT_EQ(run_transfer(r, h).end, TransferEnd::ReadOnlyTarget);
    driver_release(&iso);
}

// Files 1 to 3 each hold 100 copies of their own digit.
TEST_F(TransferFixture, FailuresAskAndCancelStops) {
    for (const char* n : {"1", "2", "3"})
        write_file(dir / "src" / n, std::string(100, n[0]));
    // A read error in the source: each file is asked about; OK goes on, Cancel stops.
    for (bool go_on : {true, false}) {
        stdfs::remove_all(dir / "dst");
        stdfs::create_directories(dir / "dst");
        tp::test::FaultPlan plan;
        plan.fail_read_at = 1;
        // A host mount of src wrapped by the fault driver becomes the source, so reads go through
        // the fault plan while the files stay on disk.
        FSDriver* host = kHostClass.mount_path(&root, nullptr, src(), kOpenProbe, {});
        FSDriver* faulty = tp::test::fault_wrap(host, &plan);
        OperationRecord r;
        fill(&r, OperationKind::Move, src(), {"1", "2", "3"}, dst());
        r.source.assign(FSLocation{faulty, ""});
        ScriptedHandler h;
        h.continue_failures = go_on;
        TransferResult res = run_transfer(r, h);
        EXPECT_EQ(res.end, go_on ? TransferEnd::Completed : TransferEnd::Stopped);
        // Continuing gives three reported failures, one per file; Cancel stops after the first
        // one, and every move leaves its source.
        EXPECT_EQ(h.failed.size(), go_on ? 3u : 1u);
        EXPECT_EQ(h.failed.front(), src() + "/1");
        for (const char* n : {"1", "2", "3"}) {
            EXPECT_TRUE(stdfs::exists(dir / "src" / n)); // never removed: its copy failed
            EXPECT_FALSE(stdfs::exists(dir / "dst" / n)); // and no partial copy is left
        }
        driver_release(&faulty);
        driver_release(&host);
    }
    // Cancel in the middle of a copy: the current file is abandoned and removed.
    write_file(dir / "src/big", std::string(4 << 20, 'b'));
    stdfs::remove_all(dir / "dst");
    stdfs::create_directories(dir / "dst");
    OperationRecord r;
    fill(&r, OperationKind::Copy, src(), {"big"}, dst());
    ScriptedHandler h;
    h.cancel_at_call = 4;
    EXPECT_EQ(run_transfer(r, h).end, TransferEnd::Stopped);
    EXPECT_FALSE(stdfs::exists(dir / "dst/big"));
}

// Every removal through the fault wrapper is refused, while the copies go to a memory driver. Each
// source that cannot be deleted is reported to the handler, together with a flag saying whether
// more entries are left.
TEST_F(TransferFixture, SourceThatCannotBeRemovedIsReported) {
    write_file(dir / "src/1", "one");
    write_file(dir / "src/2", "two");
    for (bool go_on : {true, false}) {
        tp::test::FaultPlan plan;
        plan.refuse_remove = true;
        FSDriver* host = kHostClass.mount_path(&root, nullptr, src(), kOpenProbe, {});
        FSDriver* faulty = tp::test::fault_wrap(host, &plan);
        FSDriver* mem = kMemoryClass.mount_path(&root, nullptr, "mem", 0, {});
        OperationRecord r;
        fill(&r, OperationKind::Move, src(), {"1", "2"}, dst());
        r.source.assign(FSLocation{faulty, ""});
        r.target.assign(FSLocation{mem, ""});
        ScriptedHandler h;
        h.continue_delete_failures = go_on;
        EXPECT_EQ(run_transfer(r, h).end, go_on ? TransferEnd::Completed : TransferEnd::Stopped);
        // Going on gives two reports: the first says more entries remain, the last says none do.
        // Stopping gives a single report, so file 2 is never copied.
        std::vector<bool> more = go_on ? std::vector<bool>{true, false} : std::vector<bool>{true};
        EXPECT_EQ(h.undeleted_more, more);
        EXPECT_EQ(h.undeleted.front(), src() + "/1");
        // The sources stay; the copies that arrived stay too.
        EXPECT_EQ(read_file(dir / "src/1"), "one");
        EXPECT_EQ(read_file(dir / "src/2"), "two");
        FileMap expected{{"1", "one"}};
        if (go_on) expected["2"] = "two";
        // Only the copies made before any stop are in memory.
        EXPECT_EQ(tp::test::read_all(&mem, tp::test::Kind::Memory), expected);
        driver_release(&mem);
        driver_release(&faulty);
        driver_release(&host);
    }
}

} // namespace
