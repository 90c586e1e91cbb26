// The text viewer in the real program, driven with xdotool as a person would: F3 shows a file in
// place of the panes, read-only, and Esc brings the panes back; F4 edits and Ctrl+S saves; a UTF-16
// file asks before it converts (Cancel opens nothing); search and go-to keys; Ctrl+V of clipboard
// text; Show Clipboard; Shift+F4; "Which viewer?" with the external text editor switched on.
// Screenshots are kept in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "gui/desktop_session.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::Desktop;
using tp::test::poll;
using tp::test::read_file;
using tp::test::Session;
using tp::test::write_file;

namespace {

// Waits until the main window's title starts with `prefix`.
bool titled(const Session& s, const std::string& main, const std::string& prefix) {
    return poll([&] { return s.title(main).rfind(prefix, 0) == 0; });
}

} // namespace

TEST(ViewersProgram, ViewEditSearchAndTheClipboard) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    TP_REQUIRE_TOOL("xclip");
    Desktop d;
    const fs::path left = d.box.dir.path() / "work/left", right = d.box.dir.path() / "work/right";
    fs::create_directories(left);
    fs::create_directories(right);
    write_file(left / "a.txt", "first line\nsecond cat line\nthird\n");
    write_file(left / "b16.txt", std::string("\xFF\xFE" "h\0i\0\n\0", 8));
    ASSERT_TRUE(d.start(left, right, "a.txt"));
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back()) << "the main window does not take the focus";

    // F3: in place of the panes, read-only.
    s.keys("F3");
    ASSERT_TRUE(titled(s, d.main, "a.txt - Text Viewer - Internal - Read only")) << s.title(d.main);
    s.shot("viewer_text_in_place");
    // F7 finds, F3 repeats; the caret's line shows in the status bar (not checked here), F8 goes.
    s.keys("F7");
    ASSERT_TRUE(s.dialog("Find"));
    s.type("cat");
    s.keys("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.keys("Escape");
    ASSERT_TRUE(s.back());
    ASSERT_TRUE(titled(s, d.main, "a.txt - Text Viewer")) << "Esc in the find dialog closed the viewer";
    s.keys("F3");
    s.keys("F8");
    ASSERT_TRUE(s.dialog("Goto"));
    s.keys("Escape");
    ASSERT_TRUE(s.back());
    // Typing does nothing to a read-only text; Esc brings the panes back.
    s.type("x");
    s.keys("Escape");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane")) << s.title(d.main);
    EXPECT_EQ(read_file(left / "a.txt"), "first line\nsecond cat line\nthird\n");

    // F4: writable; typing marks it modified; Ctrl+S writes; F10 closes.
    s.keys("F4");
    ASSERT_TRUE(titled(s, d.main, "a.txt - Text Viewer - Internal")) << s.title(d.main);
    EXPECT_EQ(s.title(d.main).find("Read only"), std::string::npos);
    s.type("New ");
    ASSERT_TRUE(titled(s, d.main, "a.txt* - Text Viewer")) << s.title(d.main);
    s.keys("ctrl+s");
    EXPECT_TRUE(poll([&] { return read_file(left / "a.txt") == "New first line\nsecond cat line\nthird\n"; }));
    ASSERT_TRUE(titled(s, d.main, "a.txt - Text Viewer")) << s.title(d.main);
    s.keys("F10");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane")) << s.title(d.main);

    // A UTF-16 file: the question first; OK shows it, Cancel opens nothing.
    s.keys("Down");
    s.keys("F3");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no conversion question";
    s.shot("viewer_utf16_question");
    s.keys("Return");
    ASSERT_TRUE(titled(s, d.main, "b16.txt - Text Viewer")) << s.title(d.main);
    s.keys("Escape");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane"));
    s.keys("F3");
    ASSERT_TRUE(s.dialog("wxTwinpane"));
    s.keys("Escape");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no failure message";
    s.shot("viewer_no_editor");
    s.keys("Return");
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.title(d.main), "wxTwinpane");

    // Clipboard text pasted into a pane opens as "Clipboard text".
    tp::test::run(tp::test::on_display(d.x.display(), {"sh", "-c", "printf 'from the clipboard' | xclip -selection clipboard >/dev/null 2>&1"}));
    s.keys("ctrl+v");
    ASSERT_TRUE(titled(s, d.main, "Clipboard text - Text Viewer")) << s.title(d.main);
    s.keys("Escape");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane"));

    // Shift+F4: a new text file in the editor, writable.
    s.keys("shift+F4");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no name question";
    s.type("new.txt");
    s.keys("Return");
    ASSERT_TRUE(titled(s, d.main, "new.txt - Text Viewer - Internal")) << s.title(d.main);
    s.type("typed");
    s.keys("ctrl+s");
    EXPECT_TRUE(poll([&] { return read_file(left / "new.txt") == "typed"; }));
    // A change not saved: closing asks; Cancel keeps the viewer, No drops the change.
    s.type("!");
    ASSERT_TRUE(titled(s, d.main, "new.txt* - Text Viewer")) << s.title(d.main);
    s.keys("F10");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no save question";
    s.shot("viewer_save_question");
    s.keys("Escape");
    ASSERT_TRUE(titled(s, d.main, "new.txt* - Text Viewer")) << s.title(d.main);
    s.keys("F10");
    ASSERT_TRUE(s.dialog("wxTwinpane"));
    s.keys("alt+n");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane"));
    EXPECT_EQ(read_file(left / "new.txt"), "typed");
    s.keys("F10");
}

TEST(ViewersProgram, WhichViewerOffersTheExternalEditor) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    Desktop d;
    const fs::path left = d.box.dir.path() / "work/left";
    fs::create_directories(left);
    write_file(left / "a.txt", "some text\n");
    // The external "Text editor" is cp, which copies the file it is given (one argument, blanks
    // and all) beside it: proof that it got the path.
    const fs::path copy = d.box.dir.path() / "copied by the editor.txt";
    ASSERT_TRUE(d.x.ok() && d.x.start_window_manager());
    d.box.display = d.x.display();
    write_file(d.box.home() / "wxTwinpane.ini", "[Confirm]\nEnableTray=0\n[Left]\ndir=" + left.string() +
                                                    "|a.txt\n[Right]\ndir=" + left.string() +
                                                    "|\n[Tools/Text editor]\nEnable=1\nPath=/bin/cp\nParm=%1 \\\"" +
                                                    copy.string() + "\\\"\n");
    d.program = std::make_unique<tp::test::Program>(d.box);
    ASSERT_TRUE(d.program->started());
    d.main = tp::test::find_window(d.x.display(), "^wxTwinpane$");
    ASSERT_FALSE(d.main.empty());
    Session s(d.x, d.main);
    ASSERT_TRUE(s.back());

    s.keys("F3");
    ASSERT_TRUE(s.dialog("wxTwinpane")) << "no choice";
    s.shot("viewer_which_viewer");
    s.keys("Return"); // the first line: the external editor
    ASSERT_TRUE(s.back());
    EXPECT_TRUE(poll([&] { return fs::exists(copy) && read_file(copy) == "some text\n"; }));
    // Alt+F3 is internal only: no question, the text viewer at once.
    s.keys("alt+F3");
    ASSERT_TRUE(titled(s, d.main, "a.txt - Text Viewer")) << s.title(d.main);
    s.keys("Escape");
    ASSERT_TRUE(titled(s, d.main, "wxTwinpane"));
    s.keys("F10");
}
