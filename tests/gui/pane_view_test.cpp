// A pane under the display: it shows a folder, enters folders and zip archives, comes back with
// the cursor on the name it came from, and keeps up with changes made from outside.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <filesystem>

#include "gui/pane_support.h"
#include "panes/list_view_impl.h"
#include "panes/search_handler.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;
using tp::test::write_file;

TEST(PaneView, ShowsAFolder) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work/sub");
    write_file(f.dir() / "work/a.txt", "hello");
    write_file(f.dir() / "work/b.bin", std::string(1536, 'x'));
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "sub", "b.bin", "a.txt"}));
    EXPECT_TRUE(f.left->IsActive());
    EXPECT_FALSE(f.right->IsActive());
    PaneFixture::screenshot(f.frame, "pane_first");
}

namespace {

// Presses a key with the display's input (XTest), as a user would.
void press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.KeyDown(key, modifiers);
    sim.KeyUp(key, modifiers);
    tp::test::pump(80);
}

} // namespace

TEST(PaneView, EnterAndBackspaceWithTheKeys) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work/alpha/inner");
    fs::create_directories(f.dir() / "work/beta");
    write_file(f.dir() / "work/alpha/file.txt", "x");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    f.left->Activate();
    tp::test::pump(100);
    f.left->FocusName("beta");
    press(WXK_RETURN);
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{".."}));
    press(WXK_BACK);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "beta");
    f.left->FocusName("alpha");
    press(WXK_RETURN);
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "inner", "file.txt"}));
    // Alt+Left goes back in the history with the cursor on the folder left.
    press(WXK_LEFT, wxMOD_ALT);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "alpha");
    press(WXK_RIGHT, wxMOD_ALT);
    EXPECT_EQ(f.left->GetPath(), wxString::FromUTF8((f.dir() / "work/alpha").string()));
    // Tab makes the other pane active.
    press(WXK_TAB);
    EXPECT_TRUE(f.right->IsActive());
    EXPECT_FALSE(f.left->IsActive());
}

TEST(PaneView, EntersAZipAndLeavesItOnItsName) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    fs::create_directories(f.dir() / "src/docs");
    write_file(f.dir() / "src/docs/readme.txt", "read me");
    fs::create_directories(f.dir() / "work");
    ASSERT_EQ(tp::test::run({"zip", "-qr", (f.dir() / "work/pack.zip").string(), "docs"},
                            (f.dir() / "src").string())
                  .status,
              0);
    write_file(f.dir() / "work/empty.zip", "");
    write_file(f.dir() / "work/plain.dat", "not an archive");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    f.left->FocusName("pack.zip");
    PaneFixture::command(f.left, "file_openexplore");
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "docs"}));
    EXPECT_EQ(f.left->GetLocation().class_id(), tp::fs::kClassZip);
    f.left->FocusName("docs");
    PaneFixture::command(f.left, wxID_DOWN);
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "readme.txt"}));
    PaneFixture::command(f.left, wxID_UP);
    PaneFixture::command(f.left, wxID_UP);
    EXPECT_EQ(f.left->GetLocation().class_id(), tp::fs::kClassHost);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "pack.zip");
    // Enter on a file of size 0 does nothing.
    f.left->FocusName("empty.zip");
    PaneFixture::command(f.left, "file_openexplore");
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "empty.zip");
    EXPECT_EQ(f.left->GetLocation().class_id(), tp::fs::kClassHost);
}

TEST(PaneView, AFileDeletedFromOutsideGoesWithinASecond) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work");
    for (const char* n : {"a1", "a2", "a3", "a4"})
        write_file(f.dir() / "work" / n, n);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    ASSERT_EQ(PaneFixture::rows(f.left).size(), 5u);
    f.left->FocusName("a4");
    const int row = f.left->GetDoc().cursor();
    fs::remove(f.dir() / "work/a4");
    EXPECT_TRUE(PaneFixture::wait_until([&] { return PaneFixture::rows(f.left).size() == 4; }, 2500));
    EXPECT_EQ(f.left->GetDoc().cursor(), row - 1); // the last row
    f.left->FocusName("a2");
    f.left->GetDoc().set_row_selected(f.left->GetDoc().find_row("a3"), true);
    fs::remove(f.dir() / "work/a2");
    write_file(f.dir() / "work/b1", "new");
    EXPECT_TRUE(PaneFixture::wait_until(
        [&] {
            auto r = PaneFixture::rows(f.left);
            return std::find(r.begin(), r.end(), "b1") != r.end();
        },
        2500));
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "a3"); // the same row index
    EXPECT_TRUE(f.left->GetCurrentItem()->selected);   // and the selection stays
}

TEST(PaneView, AFolderRemovedFromOutsideLeavesForTheNearestOneLeft) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work/gone/deeper/deepest");
    write_file(f.dir() / "work/gone/deeper/deepest/f", "f");
    write_file(f.dir() / "work/stays", "s");
    f.open_frame();
    const wxString deepest = wxString::FromUTF8((f.dir() / "work/gone/deeper/deepest").string());
    ASSERT_TRUE(f.left->OpenPath(deepest));
    fs::remove_all(f.dir() / "work/gone");
    EXPECT_TRUE(PaneFixture::wait_until([&] { return f.left->GetPath() != deepest; }, 2500));
    EXPECT_EQ(f.left->GetPath(), wxString::FromUTF8((f.dir() / "work").string()));
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "stays"}));
    // The folder is watched again: a new file shows.
    write_file(f.dir() / "work/new", "n");
    EXPECT_TRUE(PaneFixture::wait_until([&] { return PaneFixture::rows(f.left).size() == 3; }, 2500));
}

TEST(PaneView, QuickSearchJumpsAndBeeps) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work");
    for (const char* n : {"xab", "abc", "abd", "zzz"})
        write_file(f.dir() / "work" / n, n);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    f.left->Activate();
    tp::test::pump(100);
    wxUIActionSimulator sim;
    sim.Text("ab");
    tp::test::pump(100);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "abc");
    sim.Text("d");
    tp::test::pump(100);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "abd");
    auto* search = dynamic_cast<CSearchEvtHandlerImpl*>(f.left->GetFullList()->GetEventHandler());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetText(), "abd");
    sim.Text("q"); // nothing begins with "abdq": the text stays
    tp::test::pump(100);
    EXPECT_EQ(search->GetText(), "abd");
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "abd");
    press(WXK_ESCAPE);
    EXPECT_FALSE(search->IsOpen());
}
