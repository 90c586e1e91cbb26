// The file operations in the real program, driven with xdotool on a display of the test's own
// (with a window manager, so that dialogs take the focus as they do on a desktop): F5, F6, F8,
// Ctrl+C / Ctrl+X / Ctrl+V with Tab to the other pane, answers of the overwrite question, a drag
// with the mouse from one pane to the other, and Cancel during a long copy. Results are checked on
// disk; screenshots of the dialogs are kept in the build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/desktop_session.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::Desktop;
using tp::test::poll;
using tp::test::read_file;
using tp::test::Rect;
using tp::test::Sandbox;
using tp::test::Session;
using tp::test::write_file;

namespace {

ino_t inode(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(OpsProgram, CopyMoveDeleteAndTheClipboardWithTheKeys) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    Desktop d;
    Sandbox& box = d.box;
    const fs::path left = box.dir.path() / "work/left", right = box.dir.path() / "work/right";
    fs::create_directories(left);
    fs::create_directories(right);
    for (const char* n : {"a", "b", "c", "d", "e"})
        write_file(left / (std::string(n) + ".txt"), std::string("new ") + n);
    write_file(right / "a.txt", "old a");
    write_file(right / "d.txt", "old d");
    write_file(right / "e.txt", "old e");
    ASSERT_TRUE(d.start(left, right, "a.txt"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    // F5 on a.txt: the dialog offers the other pane; Enter; the target exists: Enter is Yes.
    s.keys("F5");
    ASSERT_TRUE(s.dialog("Copy"));
    s.shot("ops_copy_dialog");
    s.keys("Return");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no overwrite question";
    s.shot("ops_overwrite_dialog");
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return read_file(right / "a.txt") == "new a"; }));
    EXPECT_EQ(read_file(left / "a.txt"), "new a");

    // F5 again, a new name typed over the offered target (relative to the other pane).
    s.keys("F5");
    ASSERT_TRUE(s.dialog("Copy"));
    s.type("a-copy.txt");
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return read_file(right / "a-copy.txt") == "new a"; }));

    // Down to b.txt, F6: one file system, so the file itself moves (same inode).
    const ino_t b = inode(left / "b.txt");
    s.keys("Down");
    s.keys("F6");
    ASSERT_TRUE(s.dialog("Rename/Move"));
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return fs::exists(right / "b.txt") && !fs::exists(left / "b.txt"); }));
    EXPECT_EQ(inode(right / "b.txt"), b);

    // The cursor is on c.txt now. F8: the method page (the Trash), then the question; Enter twice.
    s.keys("F8");
    ASSERT_TRUE(s.dialog("Delete"));
    s.keys("Return");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no delete question";
    s.shot("ops_delete_question");
    s.keys("Return");
    ASSERT_TRUE(s.back());
    const fs::path trash = box.dir.path() / "data/Trash";
    EXPECT_TRUE(poll([&] { return !fs::exists(left / "c.txt") && fs::exists(trash / "files/c.txt"); }));
    EXPECT_EQ(read_file(trash / "files/c.txt"), "new c");
    const std::string info = read_file(trash / "info/c.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (left / "c.txt").string() + "\nDeletionDate=", 0), 0u)
        << info;

    // d.txt: Ctrl+C, Tab to the other pane, Ctrl+V; the paste dialog; the target exists: Alt+N
    // answers No and the old file stays.
    s.keys("ctrl+c");
    s.keys("Tab");
    s.keys("ctrl+v");
    ASSERT_TRUE(s.dialog("Paste (Copy)"));
    s.keys("Return");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no overwrite question";
    s.keys("alt+n");
    ASSERT_TRUE(s.back());
    // Back in the left pane, d.txt again: copied, then Yes this time.
    s.keys("Tab");
    s.keys("ctrl+c");
    s.keys("Tab");
    s.keys("ctrl+v");
    ASSERT_TRUE(s.dialog("Paste (Copy)"));
    s.keys("Return");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no overwrite question";
    s.keys("alt+y");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return read_file(right / "d.txt") == "new d"; }));
    EXPECT_EQ(read_file(left / "d.txt"), "new d");

    // e.txt: Ctrl+X, Tab, Ctrl+V moves it; the old target is overwritten with Yes to all.
    s.keys("Tab");
    s.keys("Down");
    s.keys("ctrl+x");
    s.keys("Tab");
    s.keys("ctrl+v");
    ASSERT_TRUE(s.dialog("Paste (Move)"));
    s.keys("Return");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no overwrite question";
    s.keys("alt+a");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return read_file(right / "e.txt") == "new e" && !fs::exists(left / "e.txt"); }));

    s.keys("F10");
    EXPECT_EQ(d.program->wait(20), 0);
}

TEST(OpsProgram, DragFromOnePaneToTheOtherCopies) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    Desktop d;
    const fs::path left = d.box.dir.path() / "work/left", right = d.box.dir.path() / "work/right";
    fs::create_directories(left);
    fs::create_directories(right);
    // Enough files to fill the left list: the press in its middle lands on one of them.
    for (int i = 0; i < 40; ++i) {
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".txt";
        write_file(left / name, "content of " + name);
    }
    ASSERT_TRUE(d.start(left, right, "f00.txt"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    // From the middle of the left pane to the middle of the right one.
    const Rect w = s.geometry(d.main);
    ASSERT_GT(w.w, 0);
    s.drag(w.x + w.w / 4, w.centre_y(), w.x + w.w * 3 / 4, w.centre_y());
    ASSERT_TRUE(poll([&] { return names_in(right).size() == 1; })) << "nothing was dropped";
    s.shot("ops_drag_and_drop");
    const std::string name = names_in(right).front();
    EXPECT_TRUE(poll([&] { return read_file(right / name) == "content of " + name; })) << name;
    EXPECT_EQ(read_file(left / name), "content of " + name) << "the source must stay";
    EXPECT_EQ(names_in(left).size(), 40u);

    ASSERT_TRUE(s.back());
    s.keys("F10");
    EXPECT_EQ(d.program->wait(20), 0);
}

TEST(OpsProgram, CancelDuringALongCopyAsksThenLeavesNoPartialTarget) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    // A small screen: the dialog is wider than a pane there.
    Desktop d(1024, 768);
    const fs::path left = d.box.dir.path() / "work/left", right = d.box.dir.path() / "work/right";
    fs::create_directories(left);
    fs::create_directories(right);
    // 2 GiB without blocks of its own: the copy writes every byte and takes seconds.
    constexpr uintmax_t kSize = uintmax_t{2} << 30;
    { std::ofstream(left / "big.bin"); }
    fs::resize_file(left / "big.bin", kSize);
    ASSERT_TRUE(d.start(left, right, "big.bin"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    s.keys("F5");
    ASSERT_TRUE(s.dialog("Copy"));
    s.keys("Return");
    ASSERT_TRUE(s.dialog("Progress")) << "no progress dialog";
    const std::string progress = s.active();
    s.shot("ops_progress_dialog");
    // Wider than the pane: centred over the program's window, not pushed to the screen's edge.
    const Rect w = s.geometry(d.main), p = s.geometry(progress);
    EXPECT_LT(std::abs(p.centre_x() - w.centre_x()), 20) << p.x << "," << p.y;
    EXPECT_LT(std::abs(p.centre_y() - w.centre_y()), 20) << p.x << "," << p.y;
    s.keys("Escape");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "Cancel does not ask";
    s.shot("ops_cancel_question");
    // The copy waits for the answer.
    const uintmax_t partial = fs::exists(right / "big.bin") ? fs::file_size(right / "big.bin") : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs::exists(right / "big.bin") ? fs::file_size(right / "big.bin") : 0, partial);
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return !fs::exists(right / "big.bin"); })) << "a partial target remains";
    EXPECT_TRUE(names_in(right).empty());
    EXPECT_EQ(fs::file_size(left / "big.bin"), kSize);

    s.keys("F10");
    EXPECT_EQ(d.program->wait(20), 0);
}
