// Delete: the methods, the depth-first order, the answers and the trash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "fs/classes.h"
#include "fs/host.h"
#include "ops/engine/file_delete.h"
#include "support/test_env.h"

using namespace tp::ops;
using namespace tp::fs;
using tp::test::read_file;
using tp::test::TempDir;
using tp::test::write_file;
namespace stdfs = std::filesystem;

namespace {

// confirm returns the scripted answers in order and Yes once they run out; running always reports
// true, so a run is never stopped from here.
struct Recorder : DeleteHandler {
    std::vector<Answer> answers; // in order; then Yes
    std::vector<DeleteQuestion> questions;
    std::vector<std::string> order;
    std::vector<std::string> errors;
    bool go_on = true;
    bool running() override { return true; }
    void entry_begin(const std::string& path, int64_t, int64_t) override { order.push_back(path); }
    Answer confirm(const DeleteQuestion& q) override {
        questions.push_back(q);
        if (questions.size() > answers.size()) return Answer::Yes;
        return answers[questions.size() - 1];
    }
    // Records the failing path; go_on decides whether the run carries on.
    bool continue_after_error(const std::string& path, int) override {
        errors.push_back(path);
        return go_on;
    }
};

// Each test gets d/tree/sub/f1, d/tree/f2 and d/top in a fresh temporary folder, mounted through
// the host class; TearDown releases the driver.
struct DeleteFixture : ::testing::Test {
    TempDir dir;
    FSDriver* host = nullptr;
    void SetUp() override {
        stdfs::create_directories(dir / "d/tree/sub");
        write_file(dir / "d/tree/sub/f1", "1");
        write_file(dir / "d/tree/f2", "2");
        write_file(dir / "d/top", "3");
        host = kHostClass.mount_path(nullptr, nullptr, dir.str(), kOpenProbe, {});
    }
    void TearDown() override { driver_release(&host); }
    // A nonzero result from list_selection fails the test, but the list is still returned.
    FSTreeList list(std::vector<std::string> names) {
        FSTreeList l;
        EXPECT_EQ(list_selection(host, "d", names, true, &l), 0);
        return l;
    }
};

TEST_F(DeleteFixture, DepthFirstWithEveryEntryConfirmed) {
    Recorder r;
    DeleteResult res = run_delete(host, "d", list({"tree", "top"}), DeleteMethod::Quick, r);
    EXPECT_TRUE(res.completed);
    EXPECT_EQ(res.deleted, 5);
    std::string base = dir.str() + "/d/";
    // Children come before their folder, so each folder is empty when its turn comes; the
    // selection order holds, tree before top.
    EXPECT_EQ(r.order, (std::vector<std::string>{base + "tree/sub/f1", base + "tree/sub", base + "tree/f2",
                                                 base + "tree", base + "top"}));
    // One question per entry, folders included: the second one is for sub.
    EXPECT_EQ(r.questions.size(), 5u);
    EXPECT_TRUE(r.questions[1].folder);
    EXPECT_FALSE(r.questions[0].folder);
    EXPECT_FALSE(stdfs::exists(dir / "d/tree"));
    EXPECT_FALSE(stdfs::exists(dir / "d/top"));
}

TEST_F(DeleteFixture, Answers) {
    {
        // No keeps the file, and its folders stay quietly.
        Recorder r;
        // No keeps f1, so sub and tree cannot go, yet they are passed over without a question or
        // an error; YesToAll then removes f2 and top with no further question, two questions in
        // all.
        r.answers = {Answer::No, Answer::YesToAll};
        DeleteResult res = run_delete(host, "d", list({"tree", "top"}), DeleteMethod::Quick, r);
        EXPECT_TRUE(res.completed);
        EXPECT_EQ(r.questions.size(), 2u);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_TRUE(stdfs::exists(dir / "d/tree/sub/f1"));
        EXPECT_FALSE(stdfs::exists(dir / "d/tree/f2"));
        EXPECT_FALSE(stdfs::exists(dir / "d/top"));
    }
    {
        Recorder r;
        // NoToAll on the first file keeps everything below tree without another question.
        r.answers = {Answer::NoToAll};
        run_delete(host, "d", list({"tree"}), DeleteMethod::Quick, r);
        EXPECT_EQ(r.questions.size(), 1u);
        EXPECT_TRUE(stdfs::exists(dir / "d/tree/sub/f1"));
    }
    {
        Recorder r;
        // Cancel at the first question removes nothing and leaves the result not completed.
        r.answers = {Answer::Cancel};
        DeleteResult res = run_delete(host, "d", list({"tree"}), DeleteMethod::Quick, r);
        EXPECT_FALSE(res.completed);
        EXPECT_TRUE(stdfs::exists(dir / "d/tree/sub/f1"));
    }
}

TEST_F(DeleteFixture, ReadOnlyEntriesAreMarkedAndMadeWritable) {
    chmod((dir / "d/top").c_str(), 0444);
    Recorder r;
    run_delete(host, "d", list({"top"}), DeleteMethod::Quick, r);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.questions[0].read_only);
    EXPECT_FALSE(r.questions[0].system);
    EXPECT_FALSE(stdfs::exists(dir / "d/top"));
}

TEST_F(DeleteFixture, WipeOverwritesBeforeRemoving) {
    // A hard link shows what the file held when it went.
    ASSERT_EQ(link((dir / "d/top").c_str(), (dir / "witness").c_str()), 0);
    write_file(dir / "d/top", std::string(30000, 'x'));
    for (DeleteMethod m : {DeleteMethod::Wipe, DeleteMethod::WipeExtra}) {
        // After the first method removed d/top, the name is linked back to the witness so the
        // second method works on the same inode.
        if (!stdfs::exists(dir / "d/top")) {
            ASSERT_EQ(link((dir / "witness").c_str(), (dir / "d/top").c_str()), 0);
        }
        write_file(dir / "d/top", std::string(30000, 'x'));
        Recorder r;
        run_delete(host, "d", list({"top"}), m, r);
        EXPECT_FALSE(stdfs::exists(dir / "d/top"));
        std::string left = read_file(dir / "witness");
        ASSERT_EQ(left.size(), 30000u);
        if (m == DeleteMethod::Wipe) {
            EXPECT_EQ(left, std::string(30000, '\0'));
        } else {
            EXPECT_EQ(left.find(std::string(64, 'x')), std::string::npos); // random bytes last
            EXPECT_NE(left, std::string(30000, '\xff'));
        }
    }
    // A link is removed, never followed nor wiped.
    write_file(dir / "target", "keep");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "d/link").c_str()), 0);
    Recorder r;
    // Wipe is used so that any pass writing through the link would show in target.
    run_delete(host, "d", list({"link"}), DeleteMethod::Wipe, r);
    EXPECT_FALSE(stdfs::is_symlink(dir / "d/link"));
    EXPECT_EQ(read_file(dir / "target"), "keep");
}

TEST_F(DeleteFixture, TrashKeepsWhatTheDesktopNeedsToRestore) {
    TempDir data;
    // XDG_DATA_HOME moves the home trash into a temporary folder; the old value is restored right
    // after the run, before any assertion can end the test early.
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.str().c_str(), 1);
    Recorder r;
    DeleteResult res = run_delete(host, "d", list({"tree", "top"}), DeleteMethod::Trash, r);
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    // Files on another volume than the home trash go to that volume's trash; only check the home
    // trash when the test folder shares its volume.
    struct stat a, b;
    ASSERT_EQ(stat(dir.str().c_str(), &a), 0);
    ASSERT_EQ(stat(data.str().c_str(), &b), 0);
    EXPECT_TRUE(res.completed);
    EXPECT_FALSE(stdfs::exists(dir / "d/tree"));
    EXPECT_FALSE(stdfs::exists(dir / "d/top"));
    // Equal st_dev means both folders are on one volume, the only case in which the home trash is
    // used.
    if (a.st_dev != b.st_dev) GTEST_SKIP() << "the test folder is on another volume than the home trash";
    // Entries are trashed by base name, so f1 from inside tree lands directly in Trash/files.
    EXPECT_EQ(read_file(data / "Trash/files/top"), "3");
    EXPECT_EQ(read_file(data / "Trash/files/f1"), "1");
    std::string info = read_file(data / "Trash/info/top.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("Path=" + dir.str() + "/d/top\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    EXPECT_FALSE(stdfs::exists(data / "Trash/files/tree")); // folders are removed, not trashed
}

TEST(OpsDelete, PreselectedMethod) {
    // Trash stays only when the second argument is true, otherwise Quick; a Wipe preselection
    // stays even when it is false.
    EXPECT_EQ(preselected_method(DeleteMethod::Trash, true), DeleteMethod::Trash);
    EXPECT_EQ(preselected_method(DeleteMethod::Trash, false), DeleteMethod::Quick);
    EXPECT_EQ(preselected_method(DeleteMethod::Wipe, false), DeleteMethod::Wipe);
}

} // namespace
