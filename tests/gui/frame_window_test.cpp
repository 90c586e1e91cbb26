// The main window as a process on displays of given sizes: where it opens, what it keeps of its
// rectangle and state across starts, and how it looks (screenshots kept in the build folder).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "gui/frame_xserver.h"
#include "gui/program_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::find_window;
using tp::test::press;
using tp::test::Program;
using tp::test::Sandbox;
using tp::test::XServer;

namespace {

// Without the tray question at exit.
constexpr const char* kNoTrayQuestion = "[Confirm]\nEnableTray=0\n";

// Runs xdotool getwindowgeometry --shell and puts every NAME=number pair of its output into a map,
// so "X=80" gives g["X"] == 80. Each regex_search takes the next match, and the loop goes on with
// the text after it. A key missing from the output reads as 0 through the callers' operator[].
std::map<std::string, int> geometry(const std::string& display, const std::string& window) {
    auto r = tp::test::run({"env", "DISPLAY=" + display, "xdotool", "getwindowgeometry", "--shell", window});
    std::map<std::string, int> g;
    std::smatch m;
    std::string out = r.out;
    const std::regex line("([A-Z]+)=(-?[0-9]+)");
    while (std::regex_search(out, m, line)) {
        g[m[1]] = std::stoi(m[2]);
        out = m.suffix();
    }
    return g;
}

// Returns the text after the first "Twinpane=" in the sandbox's ini, up to the end of that line; 9
// is the length of "Twinpane=". A missing key gives an empty string. When the value is on the last
// line with no newline, find returns npos and substr takes the rest of the file.
std::string stored_state(const Sandbox& box) {
    const std::string ini = tp::test::read_file(box.home() / "wxTwinpane.ini");
    const size_t at = ini.find("Twinpane=");
    return at == std::string::npos ? std::string() : ini.substr(at + 9, ini.find('\n', at) - at - 9);
}

// Starts the program, waits for its window, runs `check`, then ends it with F10.
template <class Check> void run_once(const Sandbox& box, const std::vector<std::string>& args, Check check) {
    // ASSERT_* in this void template returns only from run_once, not from the test, so the
    // caller's later checks still run after a failed start.
    Program program(box, args);
    ASSERT_TRUE(program.started());
    const std::string window = find_window(box.display, "wxTwinpane");
    ASSERT_FALSE(window.empty()) << "no main window appeared";
    check(window);
    // F10 is the key these tests use to end the program. Across the tests, wait returns the exit
    // status, 0 for a clean end, and -1 for a process still running.
    press(window, "F10", box.display);
    EXPECT_EQ(program.wait(20), 0);
}

} // namespace

// No window manager runs here, so the measured geometry is the program's own placement without a
// frame. Worked case for 1600x1000: 90% gives 1440x900, and centring gives (1600-1440)/2 = 80 and
// (1000-900)/2 = 50.
TEST(FrameWindow, WithoutAStoredRectangleNinetyPercentCentredThenKeptAndClamped) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("Xvfb");
    XServer x(1600, 1000);
    ASSERT_TRUE(x.ok());
    Sandbox box;
    box.display = x.display();
    // Only the confirm section is written, so there is no [WndPos] rectangle to restore on the
    // first start.
    tp::test::write_file(box.home() / "wxTwinpane.ini", kNoTrayQuestion);
    run_once(box, {}, [&](const std::string& window) {
        auto g = geometry(x.display(), window);
        EXPECT_EQ(g["X"], 80);
        EXPECT_EQ(g["Y"], 50);
        EXPECT_EQ(g["WIDTH"], 1440);
        EXPECT_EQ(g["HEIGHT"], 900);
    });
    // The stored value is a state field followed by left, top, width and height. The state is 0
    // here and 2 in the maximised test.
    EXPECT_EQ(stored_state(box), "0,80,50,1440,900");
    const std::string ini = tp::test::read_file(box.home() / "wxTwinpane.ini");
    // Exit also writes a WndPos1 layout entry; only its start is checked.
    EXPECT_NE(ini.find("WndPos1=layout2|name=tb0;"), std::string::npos) << ini;

    // A rectangle stored on a larger display comes back whole on this one.
    tp::test::write_file(box.home() / "wxTwinpane.ini",
                         std::string(kNoTrayQuestion) + "[WndPos]\nTwinpane=0,1700,900,2400,1500\n");
    // The stored rectangle at 1700,900 with size 2400x1500 lies beyond the 1600x1000 screen in
    // both position and size. Under --sdi it comes back at 0,0 with the screen's size, and that
    // clamped rectangle is what the next exit stores.
    run_once(box, {"--sdi"}, [&](const std::string& window) {
        auto g = geometry(x.display(), window);
        EXPECT_EQ(g["X"], 0);
        EXPECT_EQ(g["Y"], 0);
        EXPECT_EQ(g["WIDTH"], 1600);
        EXPECT_EQ(g["HEIGHT"], 1000);
    });
    EXPECT_EQ(stored_state(box), "0,0,0,1600,1000");
}

// openbox is needed because the maximised state is only visible through the window manager's
// _NET_WM_STATE property.
TEST(FrameWindow, MaximisedComesBackMaximisedWithItsNormalRectangle) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    XServer x(1600, 1000);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start_window_manager());
    Sandbox box;
    box.display = x.display();
    tp::test::write_file(box.home() / "wxTwinpane.ini", std::string(kNoTrayQuestion) + "[WndPos]\nTwinpane=2,100,80,900,600\n");
    // Polls up to 50 times at 100 ms intervals, because the window manager applies the state after
    // the window is mapped. Only the vertical flag is looked for.
    auto maximised = [&](const std::string& window) {
        for (int i = 0; i < 50; ++i) {
            auto r = tp::test::run({"env", "DISPLAY=" + x.display(), "xprop", "-id", window, "_NET_WM_STATE"});
            if (r.out.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    run_once(box, {}, [&](const std::string& window) { EXPECT_TRUE(maximised(window)); });
    // Leaving while maximised keeps state 2 and the normal rectangle as stored, not the maximised
    // size.
    EXPECT_EQ(stored_state(box), "2,100,80,900,600");
    run_once(box, {}, [&](const std::string& window) {
        ASSERT_TRUE(maximised(window));
        // A double click on the window manager's title bar restores the window.
        tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "mousemove", "800", "8", "click", "--repeat", "2",
                       "--delay", "80", "1"});
        // The pause lets openbox finish the restore before the window is measured. The tolerances
        // allow for the frame decorations, with more room for the height than for the width.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        auto g = geometry(x.display(), window);
        EXPECT_NEAR(g["WIDTH"], 900, 20);
        EXPECT_NEAR(g["HEIGHT"], 600, 40);
    });
    // Normal again, at its normal rectangle (give or take the window manager's frame).
    int state = -1, left = 0, top = 0, width = 0, height = 0;
    // All five fields must parse. After the restore the state is 0, and the rectangle lies near
    // the one stored at the start; top and height get wider margins for the title bar.
    ASSERT_EQ(std::sscanf(stored_state(box).c_str(), "%d,%d,%d,%d,%d", &state, &left, &top, &width, &height), 5);
    EXPECT_EQ(state, 0);
    EXPECT_NEAR(left, 100, 10);
    EXPECT_NEAR(top, 80, 30);
    EXPECT_NEAR(width, 900, 10);
    EXPECT_NEAR(height, 600, 30);
}

// Each display size and frame gets a fresh server and sandbox. The stored rectangle equals the
// screen, so its size is checked before the capture, which is written as frame_<kind>_<w>x<h>.png,
// for example frame_sdi_1024x768.png.
TEST(FrameWindow, ScreenshotsOfBothFramesAtTwoSizes) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("import");
    const fs::path folder = fs::path(TP_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    for (auto [w, h] : {std::pair(1024, 768), std::pair(1920, 1080)}) {
        // "mdi" passes no argument; only "sdi" adds --sdi.
        for (const std::string kind : {"mdi", "sdi"}) {
            XServer x(w, h);
            ASSERT_TRUE(x.ok());
            Sandbox box;
            box.display = x.display();
            tp::test::write_file(box.home() / "wxTwinpane.ini", std::string(kNoTrayQuestion) + "[WndPos]\nTwinpane=0,0,0," +
                                                                     std::to_string(w) + "," + std::to_string(h) + "\n");
            run_once(box, kind == "sdi" ? std::vector<std::string>{"--sdi"} : std::vector<std::string>{},
                     [&](const std::string& window) {
                         auto g = geometry(x.display(), window);
                         EXPECT_EQ(g["WIDTH"], w);
                         EXPECT_EQ(g["HEIGHT"], h);
                         // The pause gives the window time to draw before the screenshot.
                         std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                         const fs::path png = folder / ("frame_" + kind + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
                         EXPECT_TRUE(x.screenshot(png.string())) << png;
                     });
        }
    }
}

// A first start under a window manager, in both frames and on a small and a large display, writes
// nothing on standard error (the toolkit's first layout used to print GTK criticals there).
TEST(FrameWindow, AFirstStartPrintsNothingOnStandardError) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    for (auto [w, h] : {std::pair(1024, 768), std::pair(1920, 1080)}) {
        for (const std::string kind : {"mdi", "sdi"}) {
            SCOPED_TRACE(kind + " " + std::to_string(w));
            XServer x(w, h);
            ASSERT_TRUE(x.ok());
            ASSERT_TRUE(x.start_window_manager());
            Sandbox box;
            box.display = x.display();
            // No accessibility bus runs for the sandbox's user: its client would say so.
            box.extra_env = {"NO_AT_BRIDGE=1"};
            // After exit the test reads this file and requires it to be empty.
            box.error_file = box.dir.path() / "stderr.txt";
            tp::test::write_file(box.home() / "wxTwinpane.ini", kNoTrayQuestion);
            run_once(
                box, kind == "sdi" ? std::vector<std::string>{"--sdi"} : std::vector<std::string>{},
                [&](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
            EXPECT_EQ(tp::test::read_file(box.error_file), "");
        }
    }
}

namespace {

// The program's main window when it is shown now (no waiting), else empty.
std::string shown_window(const std::string& display) {
    // --onlyvisible with the anchored name matches the main window only while it is mapped. The
    // first output line is the first id; empty output gives an empty string, since substr(0, npos)
    // of "" is "".
    auto r = tp::test::run({"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name", "^wxTwinpane$"});
    return r.out.substr(0, r.out.find('\n'));
}

// Moves the pointer to the fixed position of the tray's first icon and waits 0.3 s before
// clicking. Button 1 is the left button, and button 3 opens the icon's menu.
void click_tray_icon(const std::string& display, int button) {
    tp::test::run({"env", "DISPLAY=" + display, "xdotool", "mousemove", std::to_string(XServer::kTrayIconX),
                   std::to_string(XServer::kTrayIconY), "sleep", "0.3", "click", std::to_string(button)});
}

// Tries the condition first, then every 100 ms, seconds*10 times in all; the default of 10 seconds
// gives 100 tries. Returns true on the first success, otherwise false.
template <class Condition> bool eventually(Condition condition, int seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

TEST(FrameWindow, StartedInTheTrayItsIconBringsTheWindowBackAndItsMenuEndsTheProgram) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("trayer");
    XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start_window_manager());
    ASSERT_TRUE(x.start_tray());
    Sandbox box;
    box.display = x.display();
    tp::test::write_file(box.home() / "wxTwinpane.ini", kNoTrayQuestion);
    Program program(box, {"--tray"});
    ASSERT_TRUE(program.started());
    // The icon is there before the window: the program's only mapped window sits in the tray.
    ASSERT_TRUE(eventually([&] {
        return !tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "search", "--onlyvisible", "--class", "Twinpane"})
                    .out.empty();
    }));
    // The half second gives a main window that might still appear time to do so before the check
    // that none is shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(shown_window(x.display()).empty()) << "started hidden in the tray";

    click_tray_icon(x.display(), 1);
    ASSERT_TRUE(eventually([&] { return !shown_window(x.display()).empty(); })) << "a click on the icon shows it";
    // With the icon there, closing (F10) goes back to the tray and the program stays.
    press(shown_window(x.display()), "F10", x.display());
    EXPECT_TRUE(eventually([&] { return shown_window(x.display()).empty(); }));
    // A one-second wait that returns -1 means the process is still running after F10.
    EXPECT_EQ(program.wait(1), -1) << "still running";

    // The icon's menu: its first entry brings the window back, Exit ends the program, which saves
    // its state on the way.
    click_tray_icon(x.display(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // In the open menu, Down then Return picks its first entry.
    tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "key", "Down", "Return"});
    ASSERT_TRUE(eventually([&] { return !shown_window(x.display()).empty(); }));
    press(shown_window(x.display()), "F10", x.display());
    EXPECT_TRUE(eventually([&] { return shown_window(x.display()).empty(); }));
    click_tray_icon(x.display(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // x in the open menu picks Exit. The program must then end with 0, having stored a non-empty
    // Twinpane state.
    tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "key", "x"});
    EXPECT_EQ(program.wait(20), 0);
    EXPECT_FALSE(stored_state(box).empty());
}

TEST(FrameWindow, WithoutATrayTheTraySwitchShowsTheWindow) {
    TP_REQUIRE_TOOL("xdotool");
    XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    Sandbox box;
    box.display = x.display();
    tp::test::write_file(box.home() / "wxTwinpane.ini", kNoTrayQuestion);
    // No tray is started, so --tray has nowhere to hide the window. run_once passes only if the
    // main window is found.
    run_once(box, {"--tray"}, [](const std::string&) {});
}

TEST(FrameWindow, LosingTheFocusMinimisesAndEscCloses) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("xmessage");
    XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start_window_manager());
    Sandbox box;
    box.display = x.display();
    tp::test::write_file(box.home() / "wxTwinpane.ini",
                         std::string(kNoTrayQuestion) + "[MainWnd]\nEnableFocusLostMinimize=1\nEnableEscCloses=1\n");
    Program program(box);
    ASSERT_TRUE(program.started());
    const std::string window = find_window(x.display());
    ASSERT_FALSE(window.empty());
    auto hidden = [&] {
        auto r = tp::test::run({"env", "DISPLAY=" + x.display(), "xprop", "-id", window, "_NET_WM_STATE"});
        return r.out.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
    };
    // The pause lets a minimise that was triggered too early show up before the first check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(hidden());
    ASSERT_TRUE(x.focus_other_window());
    EXPECT_TRUE(eventually(hidden)) << "minimised when another program took the focus";

    // --sync waits until the window is active. The following pause lets the focus settle, so
    // Escape reaches the program and not xmessage.
    tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "windowactivate", "--sync", window});
    EXPECT_TRUE(eventually([&] { return !hidden(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "key", "Escape"});
    EXPECT_EQ(program.wait(20), 0) << "Esc closed the window and the program";
}

// The single-document frame's title names the active pane's folder: it shows which pane the keys
// made active.
TEST(FrameWindow, KeysMoveBetweenPanesHideAndShowThemAndTheDriveDialogOpensTheTypedFolder) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    XServer x(1280, 900);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start_window_manager());
    Sandbox box;
    box.display = x.display();
    const fs::path left = box.home() / "left", right = box.home() / "right", typed = box.home() / "typed/deep";
    for (const fs::path& p : {left, right, typed}) fs::create_directories(p);
    // Each pane's folder is stored as dir=<path> followed by a '|'.
    tp::test::write_file(box.home() / "wxTwinpane.ini", std::string(kNoTrayQuestion) + "[Left]\ndir=" + left.string() +
                                                            "|\n[Right]\ndir=" + right.string() + "|\n");
    std::string window;
    // Polls for up to five seconds for a title that starts with the folder followed by " - ";
    // rfind at position 0 acts as a prefix test. On failure the message carries the last title
    // read.
    auto title_is = [&](const fs::path& folder) {
        std::string title;
        const bool found = eventually(
            [&] {
                title = tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "getwindowname", window}).out;
                return title.rfind(folder.string() + " - ", 0) == 0;
            },
            5);
        return found ? testing::AssertionSuccess() : testing::AssertionFailure() << "title: " << title;
    };
    auto key = [&](const std::string& k) { press(window, k, x.display()); };
    {
        Program program(box, {"--sdi"});
        window = find_window(x.display(), "wxTwinpane");
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(title_is(left));
        key("Tab");
        EXPECT_TRUE(title_is(right));
        key("Tab");
        EXPECT_TRUE(title_is(left));
        // ctrl+F1 switches the left pane and ctrl+F2 the right one. Hiding the active pane moves
        // activity to the other pane.
        key("ctrl+F1"); // the left pane goes, the right one takes over
        EXPECT_TRUE(title_is(right));
        key("ctrl+F1");
        EXPECT_TRUE(title_is(left));
        // With the right pane hidden, Tab has no other pane to reach, so the left pane stays
        // active.
        key("ctrl+F2");
        key("Tab"); // nowhere to go
        EXPECT_TRUE(title_is(left));
        key("F10");
        EXPECT_EQ(program.wait(20), 0);
    }
    const std::string ini = tp::test::read_file(box.home() / "wxTwinpane.ini");
    std::smatch m;
    // Finds pane1's layout entry and captures its state number. The test reads value 2 in it as
    // hidden, so pane1 is the right pane here.
    ASSERT_TRUE(std::regex_search(ini, m, std::regex("name=pane1;[^|]*;state=([0-9]+);")));
    EXPECT_TRUE(std::stoul(m[1]) & 2u) << "the right pane is stored hidden";
    {
        Program program(box, {"--sdi"});
        window = find_window(x.display(), "wxTwinpane");
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(title_is(left));
        // Showing the right pane again also makes it active, so the title changes to its folder.
        key("ctrl+F2"); // back, and active
        EXPECT_TRUE(title_is(right));
        // The left pane's drive dialog: the path typed into its field opens in that pane.
        key("alt+F1");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // Tab moves to the path field, and ctrl+a selects its text so that the typed path replaces
        // it.
        tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "key", "Tab", "ctrl+a"});
        tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "type", "--delay", "20", typed.string()});
        tp::test::run({"env", "DISPLAY=" + x.display(), "xdotool", "key", "Return"});
        // The title shows the typed folder, so the left pane opened it and became active again.
        EXPECT_TRUE(title_is(typed));
        key("F10");
        EXPECT_EQ(program.wait(20), 0);
    }
    const std::string stored = tp::test::read_file(box.home() / "wxTwinpane.ini");
    const size_t at = stored.find("[Settings/UncHistory]\n");
    ASSERT_NE(at, std::string::npos) << stored;
    // Cuts out the section from its header to the next "\n[", or to the end of the file when it is
    // last. The added "\n" lets the last entry match a pattern that ends in a newline.
    const std::string history = stored.substr(at, stored.find("\n[", at + 1) - at) + "\n";
    // One typed path gives one history entry, named a, and an MRU list holding only a.
    EXPECT_NE(history.find("\nMRUList=a\n"), std::string::npos) << history;
    EXPECT_NE(history.find("\na=" + typed.string() + "\n"), std::string::npos) << history;
}
