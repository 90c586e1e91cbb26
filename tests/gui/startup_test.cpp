// The real program started as a process under the test's display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "gui/program_support.h"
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
