// The file operations in the real program, driven with xdotool on a display of the test's own
// (with a window manager, so that dialogs take the focus as they do on a desktop): F5, F6, F8,
// Ctrl+C / Ctrl+X / Ctrl+V with Tab to the other pane, and answers of the overwrite question.
// Results are checked on disk; screenshots of the copy, overwrite and delete dialogs are kept in
// the build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "gui/frame_xserver.h"
#include "gui/program_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::on_display;
using tp::test::Program;
using tp::test::read_file;
using tp::test::Sandbox;
using tp::test::write_file;
using tp::test::XServer;

namespace {

bool poll(const std::function<bool()>& done, int seconds = 15) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

ino_t inode(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The program on one display: keys go to the window that has the focus, as a person's would.
class Session {
  public:
    Session(const XServer& x, const std::string& main) : x_(x), main_(main) {}

    std::string active() const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getactivewindow"}));
        return r.out.substr(0, r.out.find('\n'));
    }
    std::string title(const std::string& window) const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getwindowname", window}));
        return r.out.substr(0, r.out.find('\n'));
    }
    // Waits until a window other than the main one, titled `name`, has the focus.
    bool dialog(const std::string& name) const {
        return poll([&] {
            const std::string w = active();
            return !w.empty() && w != main_ && title(w) == name;
        });
    }
    // Waits until the main window has the focus again (every dialog closed).
    bool back() const {
        return poll([&] { return active() == main_; });
    }
    // Keys for the window that has the focus now.
    void keys(const std::string& k) const { tp::test::run(on_display(x_.display(), {"xdotool", "key", k})); }
    void type(const std::string& text) const {
        tp::test::run(on_display(x_.display(), {"xdotool", "type", "--delay", "20", text}));
    }
    void shot(const std::string& name) const {
        const fs::path folder = fs::path(TP_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(x_.screenshot((folder / (name + ".png")).string())) << name;
    }

  private:
    const XServer& x_;
    std::string main_;
};

} // namespace

TEST(OpsProgram, CopyMoveDeleteAndTheClipboardWithTheKeys) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    XServer x(1280, 900);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start_window_manager());
    Sandbox box;
    box.display = x.display();
    const fs::path left = box.dir.path() / "work/left", right = box.dir.path() / "work/right";
    fs::create_directories(left);
    fs::create_directories(right);
    for (const char* n : {"a", "b", "c", "d", "e"})
        write_file(left / (std::string(n) + ".txt"), std::string("new ") + n);
    write_file(right / "a.txt", "old a");
    write_file(right / "d.txt", "old d");
    write_file(right / "e.txt", "old e");
    // The panes' folders as the program stored them last time, the cursor on a.txt; no tray
    // question at exit.
    write_file(box.home() / "wxTwinpane.ini", "[Confirm]\nEnableTray=0\n[Left]\ndir=" + left.string() +
                                                   "|a.txt\n[Right]\ndir=" + right.string() + "|\n");
    Program program(box);
    ASSERT_TRUE(program.started());
    const std::string main = tp::test::find_window(x.display(), "^wxTwinpane$");
    ASSERT_FALSE(main.empty()) << "no main window appeared";
    Session s(x, main);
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
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (left / "c.txt").string() + "\nDeletionDate=", 0), 0u) << info;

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
    EXPECT_EQ(program.wait(20), 0);
}
