// The prompt, the favourites and the user menu in the real program, driven by keys under Xvfb.
// The sandbox's desktop has a terminal that runs the generated scripts at once and an application
// for a test type; a console tool on the search path writes where its script left it, which is how
// the tests see the active pane's folder (the other pane's is the shell's previous one).
#include <gtest/gtest.h>

#include <wx/string.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "gui/gui_test_support.h"
#include "gui/program_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::find_window;
using tp::test::other_window;
using tp::test::press;
using tp::test::Program;
using tp::test::Sandbox;

namespace {

// Without the tray question at exit.
constexpr const char* kNoTrayQuestion = "[Confirm]\nEnableTray=0\n";

std::string xml_attribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

void make_executable(const fs::path& p, const std::string& text) {
    tp::test::write_file(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

// The last line of `p` once it has more than `lines` lines (empty after ten seconds).
std::string line_after(const fs::path& p, size_t lines) {
    for (int i = 0; i < 200; ++i) {
        if (fs::exists(p)) {
            std::istringstream in(tp::test::read_file(p));
            std::vector<std::string> all;
            for (std::string line; std::getline(in, line);) all.push_back(line);
            if (all.size() > lines) return all.back();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

size_t line_count(const fs::path& p) {
    if (!fs::exists(p)) return 0;
    const std::string text = tp::test::read_file(p);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class PromptProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TP_REQUIRE_TOOL("xdotool");
        fs::create_directories(home() / "work/sub");
        fs::create_directories(other());
        fs::create_directories(bin());
        // The terminal runs what follows its "-e" at once, with no keyboard.
        make_executable(bin() / "x-terminal-emulator", "#!/bin/sh\n[ \"$1\" = -e ] || exit 1\nshift\nexec \"$@\" < /dev/null\n");
        make_executable(bin() / "tptool", "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$PWD\" \"$OLDPWD\" \"$*\" >> '" +
                                              tool_log().string() + "'\n");
        path_.set("PATH", bin().string() + ":" + std::getenv("PATH"));
    }

    fs::path home() const { return box.home(); }
    fs::path other() const { return box.dir.path() / "other"; }
    fs::path bin() const { return box.dir.path() / "bin"; }
    fs::path tool_log() const { return box.dir.path() / "tool.txt"; }

    void start(const std::string& ini) {
        tp::test::write_file(home() / "wxTwinpane.ini", std::string(kNoTrayQuestion) + ini);
        program_ = std::make_unique<Program>(box);
        ASSERT_TRUE(program_->started());
        window_ = find_window(box.display, "wxTwinpane");
        ASSERT_FALSE(window_.empty()) << "no main window appeared";
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    // Keys and text go to the main window (the X server has no window manager to give it the focus).
    void key(const std::string& name) {
        tp::test::run({"xdotool", "windowfocus", "--sync", window_});
        tp::test::run({"xdotool", "key", "--delay", "60", name});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void type(const std::string& text) {
        tp::test::run({"xdotool", "windowfocus", "--sync", window_});
        tp::test::run({"xdotool", "type", "--delay", "40", text});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Types `text` into the prompt (which has the focus) and runs it.
    void enter(const std::string& text) {
        type(text);
        key("Return");
    }
    // Runs the console tool from the prompt: "active folder|other folder|arguments".
    std::string where() {
        const size_t before = line_count(tool_log());
        enter("tptool");
        return line_after(tool_log(), before);
    }
    std::string folders(const fs::path& active, const fs::path& other_pane) const {
        return active.string() + "|" + other_pane.string() + "|";
    }

    Sandbox box;
    tp::test::ScopedEnv path_;
    std::unique_ptr<Program> program_;
    std::string window_;
};

} // namespace

TEST_F(PromptProgramTest, TypedCommandsLocationsDocumentsAndFavourites) {
    TP_REQUIRE_TOOL("update-mime-database");
    // The sandbox's desktop: an application for *.tptest that notes its folder and file.
    const fs::path data = box.dir.path() / "data";
    const fs::path opened = box.dir.path() / "opened.txt";
    fs::create_directories(data / "mime/packages");
    fs::create_directories(data / "applications");
    tp::test::write_file(data / "mime/packages/twinpane-test.xml",
                         "<?xml version=\"1.0\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "  <mime-type type=\"application/x-twinpane-test\"><glob pattern=\"*.tptest\"/></mime-type>\n"
                         "</mime-info>\n");
    make_executable(bin() / "test-viewer", "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } >> '" + opened.string() + "'\n");
    tp::test::write_file(data / "applications/twinpane-test-viewer.desktop",
                         "[Desktop Entry]\nType=Application\nName=Twinpane test viewer\nExec=" +
                             (bin() / "test-viewer").string() + " %f\nMimeType=application/x-twinpane-test;\n");
    tp::test::write_file(data / "applications/twinpane-test-browser.desktop",
                         "[Desktop Entry]\nType=Application\nName=Twinpane test browser\nExec=" +
                             (bin() / "test-viewer").string() + " %u\nMimeType=x-scheme-handler/http;\n");
    tp::test::write_file(data / "applications/mimeapps.list",
                         "[Default Applications]\napplication/x-twinpane-test=twinpane-test-viewer.desktop\n"
                         "x-scheme-handler/http=twinpane-test-browser.desktop\n");
    tp::test::run({"update-mime-database", (data / "mime").string()});
    tp::test::write_file(home() / "report 1.tptest", "data");

    tp::test::write_file(home() / "work/a file.txt", "x");
    start("[Left]\ndir=" + (home() / "work").string() + "|a file.txt\n[Right]\ndir=" + other().string() +
          "\n[Favorites]\nMRUList=a\na=" + (home() / "work").string() + "|Proj\n");
    // Ctrl+Enter in the pane writes its focused name into the prompt as one word.
    key("ctrl+Return");
    key("alt+F8"); // the prompt, whose history is still empty
    key("Home");
    const size_t before = line_count(tool_log());
    enter("tptool ");
    EXPECT_EQ(line_after(tool_log(), before), folders(home() / "work", other()) + "a file.txt");
    enter("cd ..");
    EXPECT_EQ(where(), folders(home(), other()));
    enter("proj:sub");
    EXPECT_EQ(where(), folders(home() / "work/sub", other()));
    enter("HOME:");
    EXPECT_EQ(where(), folders(home(), other()));

    enter("\"report 1.tptest\"");
    EXPECT_EQ(line_after(opened, 1), (home() / "report 1.tptest").string());
    EXPECT_EQ(tp::test::read_file(opened), home().string() + "\n" + (home() / "report 1.tptest").string() + "\n");
    // An address goes to the desktop whole, not cut at its slashes.
    enter("http://example.com/a/b?c=d");
    EXPECT_EQ(line_after(opened, 3), "http://example.com/a/b?c=d");

    // Escape clears the text, the second gives the focus to the pane: Home and Enter go up there.
    type("abc");
    key("Escape");
    key("Escape");
    key("Home");
    key("Return");
    key("alt+F8");
    key("Escape"); // closes the history list the prompt opened
    EXPECT_EQ(where(), folders(box.dir.path(), other()));

    // Tab gives the focus to the pane too; Ctrl+D there adds its folder, and the favourite's entry
    // in the favourites menu opens it again.
    enter("cd home");
    key("Tab");
    key("Home");
    key("Return");
    key("ctrl+d");
    const std::string add = find_window(box.display, "^Add to Favorites$");
    ASSERT_FALSE(add.empty()) << "no Add to Favorites dialog";
    press(add, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key("alt+F8");
    key("Escape");
    enter("HOME:");
    key("alt+a");
    for (int i = 0; i < 3; ++i) key("Down"); // Add, Organize, the first favourite, the new one
    key("Return");
    key("alt+F8");
    key("Escape");
    EXPECT_EQ(where(), folders(box.dir.path(), other()));

    enter("exit"); // like F10
    EXPECT_EQ(program_->wait(20), 0);
    const std::string ini = tp::test::read_file(home() / "wxTwinpane.ini");
    EXPECT_NE(ini.find("b=" + box.dir.str() + "\n"), std::string::npos) << ini;
}

TEST_F(PromptProgramTest, FoldersOwnUserMenuNestedMenuAndQuotedPlaceholders) {
    const fs::path work = home() / "my menu";
    fs::create_directories(work / "nested");
    tp::test::write_file(work / "my file.txt", "x");
    const fs::path out = box.dir.path() / "out.txt";
    // The item runs the shell, which writes its arguments one a line.
    const std::string recorder = "<menu name=\"Show\" file=\"/bin/sh\" parm=\"" +
                                 xml_attribute("-c 'printf \"%s\\n\" \"$@\" >> \"$0\"' '" + out.string() +
                                               "' <selection> <folder>") +
                                 "\"/>";
    tp::test::write_file(work / "usermenu.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<usermenu version=\"1.0\" selection=\"1\">"
                                                "<menu name=\"Other\" file=\"/bin/false\"/>" +
                                                    recorder + "</usermenu>\n");
    tp::test::write_file(work / "nested/usermenu.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<usermenu version=\"1.0\" selection=\"0\">" +
                             recorder + "</usermenu>\n");

    start("[Left]\ndir=" + work.string() + "|my file.txt\n[Right]\ndir=" + other().string() + "\n");
    key("F12");
    const std::string menu = other_window(window_);
    ASSERT_FALSE(menu.empty()) << "no user menu";
    press(menu, "Return");
    const std::string expected = (work / "my file.txt").string() + "\n" + work.string() + "\n";
    EXPECT_EQ(line_after(out, 1), work.string());
    EXPECT_EQ(tp::test::read_file(out), expected);

    // An item whose file is another menu opens that one, with the same pane folder and item.
    tp::test::write_file(work / "usermenu.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<usermenu version=\"1.0\" selection=\"0\">"
                                                "<menu name=\"More\" file=\"&lt;folder&gt;/nested/usermenu.xml\"/>"
                                                "</usermenu>\n");
    key("F12");
    const std::string outer = other_window(window_);
    ASSERT_FALSE(outer.empty()) << "no user menu";
    press(outer, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string nested = other_window(window_);
    ASSERT_FALSE(nested.empty()) << "no nested user menu";
    press(nested, "Return");
    EXPECT_EQ(line_after(out, 3), work.string());
    EXPECT_EQ(tp::test::read_file(out), expected + expected);

    press(window_, "F10");
    EXPECT_EQ(program_->wait(20), 0);
}

TEST_F(PromptProgramTest, NewUserMenuIsWrittenWithTheItemTheEditorAdds) {
    const fs::path out = box.dir.path() / "new.txt";
    start("[Left]\ndir=" + (home() / "work").string() + "\n[Right]\ndir=" + other().string() + "\n");
    key("shift+F12");
    const std::string chooser = find_window(box.display, "^Select a file$");
    ASSERT_FALSE(chooser.empty()) << "no file dialog";
    press(chooser, "Return"); // "usermenu.xml" in the pane's folder, which does not exist yet
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string menu = other_window(window_);
    ASSERT_FALSE(menu.empty()) << "no user menu";
    press(menu, "alt+a");
    const std::string editor = find_window(box.display, "^Edit Menu Item$");
    ASSERT_FALSE(editor.empty()) << "no item editor";
    // The editor opens in the title; the file follows, then six more fields and buttons before the
    // parameters.
    tp::test::run({"xdotool", "windowfocus", "--sync", editor});
    auto send = [](const std::vector<std::string>& argv) {
        tp::test::run(argv);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    send({"xdotool", "type", "--delay", "40", "Record"});
    send({"xdotool", "key", "Tab"});
    send({"xdotool", "type", "--delay", "40", "/bin/sh"});
    send({"xdotool", "key", "--delay", "80", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    send({"xdotool", "type", "--delay", "20", "--", "-c 'echo \"$0\" > " + out.string() + "' <folder>"});
    send({"xdotool", "key", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    press(menu, "Return"); // runs the new item and writes the menu
    const std::string ran = line_after(out, 0);
    const std::string xml = tp::test::read_file(home() / "work/usermenu.xml");
    EXPECT_EQ(ran, (home() / "work").string()) << xml;
    EXPECT_NE(xml.find("<menu name=\"Record\" file=\"/bin/sh\" parm=\"-c "), std::string::npos) << xml;

    press(window_, "F10");
    EXPECT_EQ(program_->wait(20), 0);
}
