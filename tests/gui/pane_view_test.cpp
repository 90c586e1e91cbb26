// A pane under the display: it shows a folder, enters folders and zip archives, comes back with
// the cursor on the name it came from, and keeps up with changes made from outside.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "gui/pane_support.h"
#include "panes/list_view_impl.h"
#include "panes/engine/pane_format.h"
#include "panes/search_handler.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;
using tp::test::write_file;
using namespace tp::panes;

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

// Folders show their creation time: a folder whose times say 2020 reads 2020, whatever changed
// in it since, and compare folders takes the same time.
TEST(PaneView, AFolderShowsItsCreationTimeNotItsLastChange) {
    PaneFixture f;
    fs::create_directories(f.dir() / "l/kept/inner");
    fs::create_directories(f.dir() / "r/kept");
    const struct timespec old_times[2] = {{1577880000, 0}, {1577880000, 0}}; // 2020-01-01 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, (f.dir() / "l/kept").c_str(), old_times, 0), 0);
    // An attribute change afterwards moves the inode-change time to now.
    ASSERT_EQ(chmod((f.dir() / "l/kept").c_str(), 0750), 0);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "l").string())));
    ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8((f.dir() / "r").string())));
    ASSERT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "kept"}));
    CListViewImpl* list = f.left->GetFullList();
    int modified = -1;
    for (int c = 0; c < static_cast<int>(list->GetColumns().size()); ++c)
        if (list->KindOf(c) == tp::panes::kColModified) modified = c;
    ASSERT_GE(modified, 0);
    const wxString shown = list->CellTextOf(1, modified);
    EXPECT_EQ(shown, tp::panes::format_time(1577880000, f.left->CellOpts().time, time(nullptr))) << shown;
    EXPECT_FALSE(shown.Contains("Today")) << shown;

    // The right pane's folder of the same name was made today: it is the newer one.
    PaneFixture::command(f.left, "cmp_dir");
    EXPECT_TRUE(f.left->GetSelection().empty());
    ASSERT_EQ(f.right->GetSelection().size(), 1u);
    EXPECT_EQ(f.right->GetSelection()[0]->name(), "kept");
}

// The quick-search field never covers the row it has just found: a name on the last row in sight
// puts the field at the top of the list, one higher up leaves it at the bottom.
TEST(PaneView, TheQuickSearchFieldLeavesTheFoundRowInSight) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work");
    for (int i = 0; i < 80; ++i)
        write_file(f.dir() / "work" / wxString::Format("n%02d", i).utf8_string(), "x");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    f.left->Activate();
    tp::test::pump(100);
    CListViewImpl* list = f.left->GetFullList();
    const int last = list->GetTopRow() + list->GetVisibleRows() - 1; // row 0 is ".."
    ASSERT_GT(last, 4);
    auto field_rect = [list] {
        for (wxWindow* child : list->GetChildren())
            if (dynamic_cast<wxTextCtrl*>(child)) return child->GetRect();
        return wxRect();
    };
    wxUIActionSimulator sim;
    for (int row : {last, 3}) {
        SCOPED_TRACE(row);
        const std::string name = wxString::Format("n%02d", row - 1).utf8_string();
        sim.Text(name.c_str());
        tp::test::pump(150);
        ASSERT_EQ(PaneFixture::cursor_name(f.left), name);
        const wxRect field = field_rect();
        ASSERT_FALSE(field.IsEmpty()) << "no search field";
        EXPECT_FALSE(field.Intersects(list->GetRowRect(f.left->GetDoc().cursor())));
        press(WXK_ESCAPE);
        f.left->SetCursorRow(0);
        tp::test::pump(50);
    }
}

// The order in force reads the same in the header and in the sort menu: a first start sorts by
// extension, and the Name column says so; by name it says Name alone; by time the arrow moves.
TEST(PaneView, TheHeaderAndTheSortMenuShowTheOrderInForce) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work");
    for (const char* n : {"b.txt", "a.zip", "c.doc"})
        write_file(f.dir() / "work" / n, n);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "work").string())));
    CListViewImpl* list = f.left->GetFullList();
    auto checked = [&](int id) {
        wxUpdateUIEvent e(id);
        f.left->GetEventHandler()->ProcessEvent(e);
        return e.GetChecked();
    };
    struct Case {
        uint32_t flags;
        int menu;
        wxString heading;
        int arrow_kind;
        std::vector<std::string> rows;
    } cases[] = {
        {f.left->GetSortFlags(),
         wxID_VIEW_SORTTYPE,
         "Name (by extension)",
         tp::panes::kColName,
         {"..", "c.doc", "b.txt", "a.zip"}},
        {kSortName | kSortAscending,
         wxID_VIEW_SORTNAME,
         "Name",
         tp::panes::kColName,
         {"..", "a.zip", "b.txt", "c.doc"}},
        {kSortTime | kSortDescending, wxID_VIEW_SORTDATE, "Name", tp::panes::kColModified, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        f.left->SetSort(c.flags);
        tp::test::pump(50);
        EXPECT_TRUE(checked(c.menu));
        for (int other : {int(wxID_VIEW_SORTNAME), int(wxID_VIEW_SORTTYPE), int(wxID_VIEW_SORTDATE)})
            if (other != c.menu) {
                EXPECT_FALSE(checked(other)) << other;
            }
        EXPECT_EQ(list->GetColumns()[0].title, c.heading);
        ASSERT_GE(list->GetSortColumn(), 0);
        EXPECT_EQ(list->KindOf(list->GetSortColumn()), c.arrow_kind);
        EXPECT_EQ(list->IsSortAscending(), (c.flags & kSortAscending) != 0);
        if (!c.rows.empty()) {
            EXPECT_EQ(PaneFixture::rows(f.left), c.rows);
        }
    }
    PaneFixture::screenshot(f.frame, "pane_sorted_by_extension");
}
