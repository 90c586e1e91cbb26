// The main window's own commands in the real program, driven with xdotool on a display with a
// window manager: Ctrl+W in the default window, saving the clipboard (Ctrl+S and the status bar's
// clipboard menu), Shift+*, Ctrl+U, the keys of commands nothing carries out yet, the About box
// and the File menu (screenshots kept in the build folder), and Run as Administrator with a
// stand-in pkexec. What the panes show is read back through the clipboard: Ctrl+Shift+C copies
// the focused item's path, Ctrl+S saves it into a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "gui/desktop_session.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::Desktop;
using tp::test::poll;
using tp::test::read_file;
using tp::test::Rect;
using tp::test::Session;
using tp::test::write_file;

namespace {

// Saves the clipboard with Ctrl+S into `file`; false when the dialog did not come or go.
bool save_clipboard(const Session& s, const fs::path& file) {
    s.keys("ctrl+s");
    if (!s.dialog("Save Clipboard As")) return false;
    s.keys("ctrl+a");
    s.type(file.string());
    s.keys("Return");
    return s.back();
}

std::string clipboard(const Desktop& d) {
    return tp::test::run(tp::test::on_display(d.x.display(), {"xclip", "-o", "-selection", "clipboard"})).out;
}

// The path of the active pane's focused item, as Ctrl+Shift+C copies it.
std::string focused_path(const Session& s, const Desktop& d) {
    s.keys("ctrl+shift+c");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return clipboard(d);
}

// Where the window's client area lies on the screen (the window manager's frame aside).
Rect placement(const Desktop& d, const std::string& window) {
    const std::string info = tp::test::run(tp::test::on_display(d.x.display(), {"xwininfo", "-id", window})).out;
    auto value = [&](const std::string& key) {
        const size_t at = info.find(key);
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + key.size());
    };
    return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
}

// Whether `path` (as copy_full gives it) is `folder` or an item in it.
bool in_folder(const std::string& path, const fs::path& folder) {
    return path == folder.string() || fs::path(path).parent_path() == folder;
}

bool running(tp::test::Program& program) { return program.wait(1) == -1; }

} // namespace

TEST(ShellProgram, CtrlWKeepsThePanesAndTheClipboardIsSavedByKeyAndFromTheStatusBar) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    TP_REQUIRE_TOOL("xclip");
    TP_REQUIRE_TOOL("xwininfo");
    Desktop d;
    const fs::path left = d.box.dir.path() / "work/left", right = d.box.dir.path() / "work/right";
    const fs::path scratch = d.box.dir.path() / "saved";
    for (const fs::path& p : {left, right, scratch}) fs::create_directories(p);
    write_file(left / "a.txt", "a");
    write_file(right / "b.txt", "b");
    ASSERT_TRUE(d.start(left, right, "a.txt", "b.txt"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    // Ctrl+W closes no pane: the Tabs after it move between two whole panes.
    s.keys("ctrl+w");
    for (int i = 0; i < 3; ++i) s.keys("Tab");
    ASSERT_TRUE(running(*d.program)) << "the program ended after Ctrl+W and Tab";
    EXPECT_EQ(focused_path(s, d), (right / "b.txt").string());
    s.keys("Tab");
    EXPECT_EQ(focused_path(s, d), (left / "a.txt").string());

    // Ctrl+S saves the clipboard's text (it wrote an empty "*.pane" file).
    ASSERT_TRUE(save_clipboard(s, scratch / "by_key.txt"));
    EXPECT_TRUE(poll([&] { return fs::exists(scratch / "by_key.txt"); }));
    EXPECT_EQ(read_file(scratch / "by_key.txt"), (left / "a.txt").string());

    // The clipboard field's "Save As...": the same dialog, the clipboard's text in the file.
    const Rect w = placement(d, d.main);
    ASSERT_GT(w.w, 0);
    tp::test::run(tp::test::on_display(d.x.display(), {"xdotool", "mousemove", std::to_string(w.x + w.w * 3 / 5),
                                                       std::to_string(w.y + w.h - 8), "click", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.keys("a"); // Save &As...
    ASSERT_TRUE(s.dialog("Save Clipboard As")) << "no dialog from the clipboard field";
    s.shot("shell_save_clipboard");
    s.keys("ctrl+a");
    s.type((scratch / "from_status_bar.txt").string());
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return fs::exists(scratch / "from_status_bar.txt"); }));
    EXPECT_EQ(read_file(scratch / "from_status_bar.txt"), (left / "a.txt").string());

    // The About box and the File menu.
    s.keys("shift+F1");
    ASSERT_TRUE(s.dialog("About wxTwinpane"));
    s.shot("shell_about_box");
    s.keys("Escape");
    ASSERT_TRUE(s.back());
    s.keys("alt+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.keys("l"); // the Tools submenu
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.shot("shell_file_menu");
    s.keys("Escape");
    s.keys("Escape");
    ASSERT_TRUE(s.back());

    s.keys("F10");
    EXPECT_EQ(d.program->wait(20), 0);
}

TEST(ShellProgram, ShiftStarSelectsAsNumStarDoesCtrlUSwapsAndUnbuiltKeysDoNothing) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    TP_REQUIRE_TOOL("xclip");
    TP_REQUIRE_TOOL("xwininfo");
    Desktop d;
    const fs::path left = d.box.dir.path() / "work/left", right = d.box.dir.path() / "work/right";
    for (const fs::path& p : {left, right}) fs::create_directories(p);
    write_file(left / "a.txt", "a");
    write_file(left / "c.txt", "c");
    ASSERT_TRUE(d.start(left, right, "a.txt"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    // Shift+* (the toolkit reports Shift+8) inverts the selection: both files are pasted.
    s.keys("shift+8");
    s.keys("ctrl+c");
    s.keys("Tab");
    s.keys("ctrl+v");
    ASSERT_TRUE(s.dialog("Paste (Copy)"));
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return fs::exists(right / "a.txt") && fs::exists(right / "c.txt"); }));

    // Ctrl+U: each pane shows the other's folder, the cursor on the name it had there.
    s.keys("Tab");
    s.keys("ctrl+u");
    const std::string now_left = focused_path(s, d);
    EXPECT_TRUE(in_folder(now_left, right)) << now_left;
    s.keys("Tab");
    EXPECT_EQ(focused_path(s, d), (left / "a.txt").string());

    // Keys of commands nothing carries out yet open nothing and leave the program as it was (the
    // viewers' F3, F4, Alt+F3 and Ctrl+O and the settings' Ctrl+F9 and Shift+F9 are carried out now).
    for (const char* key : {"ctrl+q", "ctrl+m", "ctrl+j", "ctrl+f", "alt+F7"})
        s.keys(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(s.active(), d.main);
    s.shot("shell_unbuilt_disabled");
    EXPECT_EQ(focused_path(s, d), (left / "a.txt").string());

    s.keys("F10");
    EXPECT_EQ(d.program->wait(20), 0);
}

TEST(ShellProgram, RunAsAdministratorEndsTheProgramOnlyOnceTheElevatedCopyRuns) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    Desktop d;
    const fs::path bin = d.box.dir.path() / "bin", log = d.box.dir.path() / "pkexec.log";
    fs::create_directories(bin);
    auto stand_in = [&](const std::string& then) {
        write_file(bin / "pkexec", "#!/bin/sh\necho \"$@\" >> '" + log.string() + "'\n" + then);
        fs::permissions(bin / "pkexec", fs::perms::all); // the program may run as another user
    };
    tp::test::ScopedEnv env;
    env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
    const fs::path left = d.box.dir.path() / "work";
    fs::create_directories(left);
    if (geteuid() == 0) {
        // An administrator has nothing to restart for (the command is disabled): the program runs
        // as an ordinary user, in a sandbox that user may write.
        TP_REQUIRE_TOOL("setpriv");
        d.runner = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        write_file(log, "");
        write_file(d.box.home() / "wxTwinpane.ini", "");
        fs::permissions(d.box.dir.path(), fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator(d.box.dir.path())) fs::permissions(e.path(), fs::perms::all);
    }
    ASSERT_TRUE(d.start(left, left, ""));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";
    auto run_as_administrator = [&] {
        s.keys("alt+t");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        s.keys("a");
    };
    auto calls = [&] {
        const std::string text = fs::exists(log) ? read_file(log) : std::string();
        return std::count(text.begin(), text.end(), '\n');
    };

    // The user dismisses the authentication (pkexec ends with 126): the window comes back.
    stand_in("sleep 0.5\nexit 126\n");
    run_as_administrator();
    ASSERT_TRUE(poll([&] { return calls() == 1; }));
    ASSERT_TRUE(s.back()) << "the window did not come back";
    EXPECT_TRUE(running(*d.program));

    // Refused (127): the window comes back with a message.
    stand_in("exit 127\n");
    run_as_administrator();
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no message for a refused authentication";
    s.shot("shell_runadmin_refused");
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_EQ(calls(), 2);
    EXPECT_TRUE(running(*d.program));

    // Granted: pkexec becomes the program (a stand-in that runs a while); then this copy ends.
    stand_in("exec sleep 3\n");
    run_as_administrator();
    EXPECT_EQ(d.program->wait(20), 0);
    const std::string text = read_file(log);
    EXPECT_NE(text.find(std::string("env ")), std::string::npos) << text;
    EXPECT_NE(text.find(TP_TWINPANE_EXE), std::string::npos) << text;
}
