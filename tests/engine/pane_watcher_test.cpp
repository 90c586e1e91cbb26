// The folder watcher: one notice per batch of changes, none after stop, a missing folder refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "panes/engine/folder_watcher.h"
#include "support/test_env.h"

using tp::panes::CFolderWatcher;

namespace {

bool wait_for(const std::atomic<int>& n, int at_least) {
    for (int i = 0; i < 300 && n.load() < at_least; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return n.load() >= at_least;
}

} // namespace

TEST(PaneWatcher, ReportsChangesUntilStopped) {
    tp::test::TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    std::atomic<int> notices{0};
    CFolderWatcher w;
    ASSERT_TRUE(w.start(dir.str(), [&] { ++notices; }));
    EXPECT_TRUE(w.running());
    tp::test::write_file(dir / "new.txt", "x");
    EXPECT_TRUE(wait_for(notices, 1));
    // Writing a file is several events (create, write, close); under load the later ones come
    // after the first notice. Let them settle before counting what the subfolder brings.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int before = notices.load();
    tp::test::write_file(dir / "sub/deep.txt", "x"); // not the watched folder itself
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(notices.load(), before);
    std::filesystem::remove(dir / "new.txt");
    EXPECT_TRUE(wait_for(notices, before + 1));
    w.stop();
    EXPECT_FALSE(w.running());
    const int stopped = notices.load();
    tp::test::write_file(dir / "late.txt", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(notices.load(), stopped);

    EXPECT_FALSE(w.start((dir / "missing").string(), [] {}));
    EXPECT_FALSE(w.running());
}

TEST(PaneWatcher, AFolderThatGoesAwayEndsTheWatch) {
    tp::test::TempDir dir;
    std::filesystem::create_directories(dir / "w");
    std::atomic<int> notices{0};
    CFolderWatcher w;
    ASSERT_TRUE(w.start((dir / "w").string(), [&] { ++notices; }));
    std::filesystem::remove(dir / "w");
    EXPECT_TRUE(wait_for(notices, 1));
    w.stop(); // joins a thread that already ended
}
