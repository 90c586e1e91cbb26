// The real program started as a process under the test's display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "gui/program_support.h"
#include "platform/desktop.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::find_window;
using tp::test::other_window;
using tp::test::press;
using tp::test::Program;
using tp::test::Sandbox;

TEST(Startup, HelpPrintsTheUsageAndExitsZero) {
    auto r = tp::test::run({TP_TWINPANE_EXE, "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"--langdialog", "Specify language", "-run", "Input filename(s)"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST(Startup, OpensAWindowClosesWithF10AndKeepsTheSettings) {
    TP_REQUIRE_TOOL("xdotool");
    Sandbox box;
    const fs::path log = box.dir.path() / "tpn.log";
    const fs::path ini = box.home() / "wxTwinpane.ini";
    // Without the tray question at exit (Confirm/EnableTray 0 and the stored answer "no").
    tp::test::write_file(ini, "[Test]\nLogExit=1\n[Debug]\nLogPath=" + log.string() + "\n[Confirm]\nEnableTray=0\n");
    {
        Program program(box);
        ASSERT_TRUE(program.started());
        const std::string window = find_window();
        ASSERT_FALSE(window.empty()) << "no main window appeared";
        const std::string temp = (box.tmp() / ("Twinpane-" + std::to_string(getuid()))).string();
        EXPECT_TRUE(fs::exists(temp + "/tpn.xrs"));
        EXPECT_TRUE(fs::is_directory(temp + "/fs"));
        press(window, "F10");
        EXPECT_EQ(program.wait(20), 0);
        EXPECT_FALSE(fs::exists(temp)) << "the temporary folder is removed at exit";
    }
    // The INI file in the home folder was the store: it now holds the options, and the log the
    // last exit marker.
    const std::string stored = tp::test::read_file(ini);
    for (const char* line : {"[Settings]", "CopyBuffer=512", "MediaTypes=mp3,gif,mpeg,avi,wma,wmv,wav,mid", "[RunOnce]",
                             "0=0", "[Drivers]", "winss=0", "[VisualState/font_pane]", "Normal_Text=16776960"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;
    EXPECT_EQ(tp::test::read_file(log), "dtor2");
    EXPECT_FALSE(fs::exists(box.store())) << "no per-user store while an INI file is there";
}

TEST(Startup, WithoutAnIniTheUserStoreIsUsed) {
    TP_REQUIRE_TOOL("xdotool");
    Sandbox box;
    Program program(box);
    const std::string window = find_window();
    ASSERT_FALSE(window.empty());
    press(window, "F10");
    // Closing asks whether to go to the tray; its default answer, No, lets the program end.
    const std::string question = other_window(window);
    ASSERT_FALSE(question.empty()) << "no tray question";
    press(question, "Return");
    EXPECT_EQ(program.wait(20), 0);
    const std::string stored = tp::test::read_file(box.store());
    EXPECT_NE(stored.find("[Settings]"), std::string::npos) << stored;
    EXPECT_EQ(fs::status(box.store()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(Startup, RunSwitchWithoutAToolEndsWithoutAMainWindow) {
    TP_REQUIRE_TOOL("xdotool");
    // "editor" answers "Edit", an unknown tool "Tool "nosuch" not found"; either way the message box
    // is the program's only window, and closing it ends the program. With --tray there is no busy
    // window during start-up that could be taken for the message box.
    for (const char* tool : {"editor", "nosuch"}) {
        Sandbox box;
        Program program(box, {"--tray", "--run", tool});
        auto r = tp::test::run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--class", "twinpane"});
        const std::string message = r.out.substr(0, r.out.find('\n'));
        ASSERT_FALSE(message.empty()) << tool;
        press(message, "Return");
        EXPECT_GT(program.wait(20), 0) << tool; // start-up fails: no main window was opened
    }
}

// A folder named on the command line, as a path or as a "file:" address, opens in the active pane;
// a file opens its folder with the cursor on it. Each frame kind does the same.
TEST(Startup, AFolderOrFileOnTheCommandLineOpensInTheActivePane) {
    TP_REQUIRE_TOOL("xdotool");
    for (const std::string kind : {"sdi", "mdi"}) {
        Sandbox box;
        const fs::path folder = box.dir.path() / "my projects";
        fs::create_directories(folder / "sub");
        tp::test::write_file(folder / "sub/notes.txt", "n");
        const fs::path ini = box.home() / "wxTwinpane.ini";
        struct Case {
            std::string given, dir;
        } cases[] = {
            {folder.string(), folder.string() + "|"},
            {"file://" + box.dir.path().string() + "/my%20projects/", folder.string() + "|"},
            {(folder / "sub/notes.txt").string(), (folder / "sub").string() + "|notes.txt\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(kind + " " + c.given);
            tp::test::write_file(ini, "[Confirm]\nEnableTray=0\n");
            std::vector<std::string> args = {c.given};
            if (kind == "sdi") args.insert(args.begin(), "--sdi");
            Program program(box, args);
            const std::string window = find_window({}, "wxTwinpane");
            ASSERT_FALSE(window.empty()) << "no main window appeared";
            press(window, "F10");
            EXPECT_EQ(program.wait(20), 0);
            const std::string stored = tp::test::read_file(ini);
            const size_t left = stored.find("[Left]");
            ASSERT_NE(left, std::string::npos) << stored;
            EXPECT_NE(stored.find("dir=" + c.dir, left), std::string::npos) << stored;
        }
    }
}

// F1 opens the documentation beside the program (here the source tree's README.md, the program
// running from its build folder) in the desktop's web browser; without a browser a box says so.
TEST(Startup, F1OpensTheDocumentationInTheBrowser) {
    TP_REQUIRE_TOOL("xdotool");
    Sandbox box;
    const fs::path log = box.dir.path() / "browser.txt";
    const fs::path browser = box.dir.path() / "browser.sh";
    tp::test::write_file(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
    fs::permissions(browser, fs::perms::owner_all);
    const fs::path apps = box.dir.path() / "data/applications";
    fs::create_directories(apps);
    tp::test::write_file(apps / "tp-browser.desktop",
                         "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser.string() +
                             " %u\nMimeType=x-scheme-handler/http;\n");
    tp::test::write_file(apps / "mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/http=tp-browser.desktop\n");
    tp::test::write_file(box.home() / "wxTwinpane.ini", "[Confirm]\nEnableTray=0\n");
    {
        Program program(box, {"--sdi"});
        const std::string window = find_window({}, "wxTwinpane");
        ASSERT_FALSE(window.empty());
        press(window, "F1");
        std::string opened;
        for (int i = 0; i < 100 && opened.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            opened = tp::test::read_file(log);
        }
        // The browser gets the file, as a path or as a "file:" address.
        const std::string readme = fs::canonical(fs::path(TP_SOURCE_DIR) / "README.md").string();
        EXPECT_TRUE(opened == readme + "\n" || opened == "file://" + readme + "\n") << opened;
        press(window, "F10");
        EXPECT_EQ(program.wait(20), 0);
    }
    // No browser: a box tells it.
    fs::remove(apps / "mimeapps.list");
    fs::remove(apps / "tp-browser.desktop");
    if (!tp::platform::find_program("x-www-browser").empty()) GTEST_SKIP() << "this machine has a browser";
    Program program(box, {"--sdi"});
    const std::string window = find_window({}, "wxTwinpane");
    ASSERT_FALSE(window.empty());
    press(window, "F1");
    const std::string box_window = other_window(window);
    EXPECT_FALSE(box_window.empty()) << "no failure box";
    if (!box_window.empty()) press(box_window, "Return");
    press(window, "F10");
    EXPECT_EQ(program.wait(20), 0);
}
