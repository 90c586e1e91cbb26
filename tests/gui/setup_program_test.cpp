// The settings dialog in the real program, driven by xdotool as a person would: every page
// reached through the tree, a change on each page confirmed with OK, the program ended with F10
// and started again; the values are in the store and seen in the panes. The screenshots go to
// build/screenshots/settings/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gui/frame_xserver.h"
#include "gui/program_support.h"

namespace fs = std::filesystem;
using tp::test::find_window;
using tp::test::Program;
using tp::test::Sandbox;

namespace {

const fs::path kShots = fs::path(TP_BINARY_DIR) / "screenshots/settings";

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void shot(const std::string& name) { tp::test::run({"import", "-window", "root", (kShots / (name + ".png")).string()}); }

// Keys for the focused window: "type:TEXT" types, "wait" waits a second, anything else is a key.
void keys(const std::vector<std::string>& sequence) {
    for (const std::string& k : sequence) {
        if (k.rfind("type:", 0) == 0) tp::test::run({"xdotool", "type", "--delay", "20", k.substr(5)});
        else if (k == "wait") pause(1000);
        else tp::test::run({"xdotool", "key", k});
        pause(250);
    }
}

bool dialog_shown(bool shown) {
    for (int i = 0; i < 100; ++i) {
        const bool now = !tp::test::run({"xdotool", "search", "--onlyvisible", "--name", "^Options$"}).out.empty();
        if (now == shown) return true;
        pause(100);
    }
    return false;
}

// Clicks the dialog's OK button, the last of the buttons in its bottom right corner. (Alt+O would
// reach a label's mnemonic first on pages with an "o" in one.)
void click_ok() {
    const std::string id = tp::test::run({"xdotool", "search", "--onlyvisible", "--name", "^Options$"}).out;
    const std::string window = id.substr(0, id.find('\n'));
    const std::string geometry = tp::test::run({"xdotool", "getwindowgeometry", "--shell", window}).out;
    auto value = [&](const std::string& key) {
        const size_t at = geometry.find(key + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + key.size() + 1));
    };
    const int x = value("WIDTH") - 50, y = value("HEIGHT") - 26;
    tp::test::run({"xdotool", "mousemove", "--window", window, "--sync", std::to_string(x), std::to_string(y)});
    tp::test::run({"xdotool", "click", "1"});
}

// Opens the dialog with Ctrl+F9 from the main window, runs `sequence` in it, takes a screenshot
// and confirms with OK.
void session(const std::string& main, const std::string& name, std::vector<std::string> sequence) {
    tp::test::run({"xdotool", "windowactivate", "--sync", main});
    tp::test::run({"xdotool", "key", "ctrl+F9"});
    ASSERT_TRUE(dialog_shown(true)) << name;
    pause(700);
    keys(sequence);
    shot(name);
    click_ok();
    ASSERT_TRUE(dialog_shown(false)) << name;
    pause(500);
}

std::vector<std::string> downs(int n) { return std::vector<std::string>(static_cast<size_t>(n), "Down"); }
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

} // namespace

TEST(SetupProgram, EveryPageAChangeEachOkRestartAndStoreSwitch) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("import");
    TP_REQUIRE_TOOL("openbox");
    fs::create_directories(kShots);
    Sandbox box;
    const fs::path ini = box.home() / "wxTwinpane.ini";
    tp::test::write_file(ini, "[Confirm]\nEnableTray=0\n");
    tp::test::write_file(box.home() / ".hidden_file", "h");
    const fs::path exported = box.dir.path() / "exported.ini";
    // A display of the test's own with a window manager (dialogs take the focus as on a desktop);
    // the X tools and the program use it.
    tp::test::XServer server(1280, 900);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.start_window_manager());
    struct DisplayGuard {
        std::string old;
        explicit DisplayGuard(const std::string& display) {
            if (const char* d = getenv("DISPLAY")) old = d;
            setenv("DISPLAY", display.c_str(), 1);
        }
        ~DisplayGuard() { setenv("DISPLAY", old.c_str(), 1); }
    } display_guard(server.display());
    {
        Program program(box, {"--sdi"});
        const std::string main = find_window({}, "wxTwinpane");
        ASSERT_FALSE(main.empty());
        pause(1000);
        // Every page through the tree.
        tp::test::run({"xdotool", "windowactivate", "--sync", main});
        tp::test::run({"xdotool", "key", "ctrl+F9"});
        ASSERT_TRUE(dialog_shown(true));
        pause(700);
        const char* pages[] = {"settings", "display", "fonts", "colors", "viewers", "text_editor",
                               "advanced", "external_tools", "favorites", "user_menu"};
        for (size_t i = 0; i < std::size(pages); ++i) {
            if (i) keys({"Down"});
            pause(300);
            shot(std::string("page_") + std::to_string(i) + "_" + pages[i]);
        }
        keys({"Escape"});
        ASSERT_TRUE(dialog_shown(false));

        session(main, "change_date_display", std::vector<std::string>(8, "Tab") + downs(1));
        session(main, "change_run_in_tray", {"Tab", "Down"});
        session(main, "change_panel_font_small", downs(2) + std::vector<std::string>{"Tab", "Down", "Down"});
        session(main, "change_white", downs(3) + std::vector<std::string>{"Tab", "Down", "Down"});
        session(main, "change_image_viewer_off", downs(4) + std::vector<std::string>{"Tab", "space"});
        session(main, "change_external_editor",
                downs(5) + std::vector<std::string>{"Tab", "Down", "Tab", "type:/usr/bin/xterm"});
        session(main, "change_timing", downs(6) + std::vector<std::string>{"Tab", "Tab", "Tab", "Down", "Down", "Down", "space"});
        session(main, "change_file_compare",
                downs(7) + std::vector<std::string>(16, "Tab") + std::vector<std::string>{"space", "Tab", "type:/usr/bin/cmp"});
        session(main, "change_favorite", downs(8) + std::vector<std::string>{"Tab", "Tab", "Tab", "Return", "wait", "Down", "Return"});
        session(main, "change_user_menu", downs(9) + std::vector<std::string>{"Tab", "Tab", "Return", "wait", "type:Hello",
                                                                              "Tab", "type:/bin/true", "Return", "wait"});
        session(main, "change_hidden_files", {"Down", "Tab", "Down", "Up", "space"});
        pause(1000);
        shot("after_ok");

        // Shift+F9: the export into a file named in the save dialog.
        tp::test::run({"xdotool", "windowactivate", "--sync", main});
        keys({"shift+F9", "wait", "ctrl+a", "type:" + exported.string(), "Return", "wait"});
        shot("after_export");

        tp::test::run({"xdotool", "windowactivate", "--sync", main});
        keys({"F10"});
        EXPECT_EQ(program.wait(20), 0);
    }
    const std::string stored = tp::test::read_file(ini);
    for (const char* line : {"EnableTime_TodayYesterday=0", "EnableHiddenSystem=1", "color_scheme=3", "Timing=1",
                             "Internal=0", "Path=/usr/bin/xterm", "Path=/usr/bin/cmp", "[Viewers/Image]\nEnable=0",
                             "Hello"})
        EXPECT_TRUE(has(stored, line)) << line << "\n" << stored;
    EXPECT_TRUE(has(stored, "[Favorites]\na=" + box.home().string())) << stored;
    EXPECT_TRUE(has(tp::test::read_file(box.dir.path() / "config/autostart/wxTwinpane.desktop"), " --tray")) << "Run in Tray";
    const std::string exported_text = fs::exists(exported) ? tp::test::read_file(exported) : std::string();
    EXPECT_TRUE(has(exported_text, "color_scheme=3")) << "the export holds every option";

    // Started again: the values are back (white panes, hidden files, timing); Text file -> Config
    // folder leaves the INI file as ".bak".
    {
        Program program(box, {"--sdi"});
        const std::string main = find_window({}, "wxTwinpane");
        ASSERT_FALSE(main.empty());
        pause(1500);
        shot("restarted");
        session(main, "change_store_to_config_folder", downs(6) + std::vector<std::string>(13, "Tab") + std::vector<std::string>{"Up"});
        tp::test::run({"xdotool", "windowactivate", "--sync", main});
        keys({"F10"});
        EXPECT_EQ(program.wait(20), 0);
    }
    EXPECT_TRUE(fs::exists(ini.string() + ".bak"));
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_TRUE(has(tp::test::read_file(box.store()), "color_scheme=3"));
}
