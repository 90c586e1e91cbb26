// A pane's commands, menus and look under the display: colour schemes in every form (screenshots
// kept in the build folder), names that are not UTF-8, thumbnails, stored state, the header, the
// right click, compare folders, the status line, information and the self-extracting question.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "resources/xrc.h"
#include "gui/pane_support.h"
#include "panes/list_view_impl.h"
#include "panes/pane_info_dialog.h"
#include "panes/panel_dialog.h"
#include "panes/thumbnail_ctrl.h"
#include "panes/zip_exe_run_dialog.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;
using tp::test::write_file;
using namespace tp::panes;

namespace {

// Every path handed to a pane goes through here, with the path's narrow bytes read as UTF-8.
wxString path_of(const fs::path& p) {
    return wxString::FromUTF8(p.string());
}

// A small folder with a bit of everything: folders, a hidden file, an image, a name that is not
// UTF-8, and files of several sizes.
void fill_sample(const fs::path& dir) {
    fs::create_directories(dir / "Documents");
    fs::create_directories(dir / "src");
    write_file(dir / ".profile", "hidden");
    // 1536 bytes is exactly 1.5 × 1024, which is where the status line "1.50 KB in 1 file" in the
    // right-click test comes from.
    write_file(dir / "notes.txt", std::string(1536, 'n'));
    // At 250000 bytes this is the largest file of the sample, so it comes first among the files
    // when the list is sorted by size, descending.
    write_file(dir / "report.pdf", std::string(250000, 'p'));
    // The byte \xe9 on its own is not valid UTF-8, so this name exercises the display and handling
    // of raw file names.
    write_file(dir / "caf\xe9.txt", "latin-1 name");
    write_file(dir / "archive.zip", std::string(5000, 'z'));
    // A 300×150 picture has a 2:1 shape, so a 96-pixel-wide thumbnail of it is 48 high, as the
    // thumbnail tests expect. The red channel wraps with x % 256, and the green channel stays
    // between 80 and 229.
    wxImage image(300, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            image.SetRGB(x, y, x % 256, y + 80, 160);
    image.SaveFile(path_of(dir / "picture.png"), wxBITMAP_TYPE_PNG);
}

// Sends a mouse click to a point of a window with the display's input.
void click(wxWindow* w, const wxPoint& pt, int button = wxMOUSE_BTN_LEFT) {
    // The pointer is moved first, with a pause before the click and another after it. This lets
    // the move and then the click be handled before the caller checks the pane.
    wxUIActionSimulator sim;
    sim.MouseMove(w->ClientToScreen(pt));
    tp::test::pump(50);
    sim.MouseClick(button);
    tp::test::pump(120);
}

// The value of a line of the information dialog, or "<none>".
wxString info_value(const std::vector<std::pair<wxString, wxString>>& lines, const wxString& label) {
    for (const auto& [l, v] : lines)
        if (l == label) return v;
    return "<none>";
}

} // namespace

TEST(PaneLook, ScreenshotsOfEveryFormInEveryScheme) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    // With this option on, the hidden .profile is listed too, so it shows in the screenshots.
    f.module().options().EnableHiddenSystem = true;
    f.open_frame(wxSize(1100, 520));
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    ASSERT_TRUE(f.right->OpenPath(path_of(f.dir() / "work")));
    f.left->Activate();
    f.left->FocusName("notes.txt");
    // A cursor row and two marked rows, one a folder, so each scheme shows its cursor and
    // selection colours.
    f.left->GetDoc().set_row_selected(f.left->GetDoc().find_row("report.pdf"), true);
    f.left->GetDoc().set_row_selected(f.left->GetDoc().find_row("src"), true);
    // The icons and thumbnails arrive from the worker.
    PaneFixture::wait_until([&] {
        for (size_t r = 0; r < f.left->GetDoc().rows(); ++r)
            if (f.left->GetDoc().at_row(r).icon < 0) return false;
        return true;
    });
    // The position in this array is the colour_scheme value, 0 to 3, and it names the screenshots.
    const char* schemes[] = {"classic", "system", "bw", "white"};
    const std::pair<int, const char*> forms[] = {
        {kViewFull, "full"}, {kViewBrief, "brief"}, {kViewThumbs, "thumbs"}};
    for (int scheme = 0; scheme < 4; ++scheme) {
        f.module().options().color_scheme = scheme;
        // Changing the option alone does not repaint; each pane has to apply the settings again.
        for (CPane* p : CPane::All())
            p->ApplySettings();
        for (const auto& [mode, form] : forms) {
            f.left->SetViewMode(mode);
            f.right->SetViewMode(mode);
            // Only the thumbnail form waits, until picture.png's thumbnail size is no longer
            // wxDefaultSize (not yet known), so the shot shows the real image.
            if (mode == kViewThumbs)
                PaneFixture::wait_until([&] {
                    return f.left->GetThumbnails()->ThumbnailSize(f.left->GetDoc().find_row("picture.png")) !=
                           wxDefaultSize;
                });
            const std::string shot =
                PaneFixture::screenshot(f.frame, std::string("pane_") + schemes[scheme] + "_" + form);
            // An empty result would mean no screenshot was written.
            EXPECT_FALSE(shot.empty());
        }
    }
}

TEST(PaneLook, NamesThatAreNotUtf8ShowAndAct) {
    PaneFixture f;
    fs::create_directories(f.dir() / "work/d\xe9j\xe0");
    write_file(f.dir() / "work/d\xe9j\xe0/inside.txt", "x");
    write_file(f.dir() / "work/caf\xe9.txt", "x");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    // Rows are looked up by the raw bytes of the name, not by its displayed text.
    const int row = f.left->GetDoc().find_row("d\xe9j\xe0");
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.left->GetFullList()->CellTextOf(row, 0), wxString::FromUTF8("d\xef\xbf\xbdj\xef\xbf\xbd"));
    f.left->SetCursorRow(row);
    PaneFixture::command(f.left, "file_openexplore");
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "inside.txt"}));
    // Going up puts the cursor back on the folder that was just left, found by its original bytes.
    PaneFixture::command(f.left, wxID_UP);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "d\xe9j\xe0");
    f.left->FocusName("caf\xe9.txt");
    // The path built for the item keeps the original bytes, so the file can still be opened on
    // disk.
    EXPECT_EQ(f.left->GetLocalPath(*f.left->GetCurrentItem()), (f.dir() / "work/caf\xe9.txt").string());
}

TEST(PaneLook, ThumbnailsFitTheirBoxAndHaveNoParentEntry) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    f.left->SetViewMode(kViewThumbs);
    const auto rows = PaneFixture::rows(f.left);
    // The thumbnail form lists no ".." entry, while the full list does.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), ".."), 0);
    const int row = f.left->GetDoc().find_row("picture.png");
    EXPECT_TRUE(PaneFixture::wait_until(
        [&] { return f.left->GetThumbnails()->ThumbnailSize(row) != wxDefaultSize; }));
    // 300×150 scaled to a width of 96 gives 96×48.
    EXPECT_EQ(f.left->GetThumbnails()->ThumbnailSize(row), wxSize(96, 48));
    // A file that is not an image keeps its icon.
    const int text = f.left->GetDoc().find_row("notes.txt");
    // wxSize(0, 0) marks a file for which no thumbnail was made. The wait's result is ignored and
    // the EXPECT below does the check.
    PaneFixture::wait_until([&] { return f.left->GetThumbnails()->ThumbnailSize(text) == wxSize(0, 0); },
                            1500);
    EXPECT_EQ(f.left->GetThumbnails()->ThumbnailSize(text), wxSize(0, 0));
    f.left->SetViewMode(kViewFull);
    EXPECT_EQ(PaneFixture::rows(f.left).front(), "..");
}

TEST(PaneLook, ThumbnailsOfImagesInsideAnArchive) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    fill_sample(f.dir() / "src");
    fs::create_directories(f.dir() / "work");
    // zip runs inside src, so the entries are stored as bare names with no folder part.
    ASSERT_EQ(tp::test::run({"zip", "-q", (f.dir() / "work/pics.zip").string(), "picture.png", "notes.txt"},
                            (f.dir() / "src").string())
                  .status,
              0);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work/pics.zip")));
    f.left->SetViewMode(kViewThumbs);
    const int row = f.left->GetDoc().find_row("picture.png");
    EXPECT_TRUE(PaneFixture::wait_until(
        [&] { return f.left->GetThumbnails()->ThumbnailSize(row) != wxDefaultSize; }));
    EXPECT_EQ(f.left->GetThumbnails()->ThumbnailSize(row), wxSize(96, 48));
    const int text = f.left->GetDoc().find_row("notes.txt");
    EXPECT_TRUE(PaneFixture::wait_until(
        [&] { return f.left->GetThumbnails()->ThumbnailSize(text) != wxDefaultSize; }));
    // A non-image inside the archive also ends with size 0×0, once its size is no longer
    // wxDefaultSize.
    EXPECT_EQ(f.left->GetThumbnails()->ThumbnailSize(text), wxSize(0, 0));
}

TEST(PaneState, StoredKeysComeBack) {
    // The fixture starts with this stored text, which gives the right pane view=2.
    PaneFixture f("[Right]\nview=2\n");
    fill_sample(f.dir() / "work");
    f.open_frame();
    EXPECT_EQ(f.right->GetViewMode(), kViewFull); // a stored quick view comes back as the full list
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    f.left->SetViewMode(kViewBrief);
    f.left->SetSort(kSortSize | kSortDescending);
    f.left->FocusName("report.pdf");
    // Closing the frame stores the pane state, and opening it again reads that state back.
    f.close_frame();
    f.open_frame();
    EXPECT_EQ(f.left->GetPath(), path_of(f.dir() / "work"));
    EXPECT_EQ(f.left->GetViewMode(), kViewBrief);
    EXPECT_EQ(f.left->GetSortFlags(), kSortSize | kSortDescending);
    EXPECT_EQ(PaneFixture::cursor_name(f.left), "report.pdf");
}

TEST(PaneCommands, HeaderSortsAndTogglesTheDirection) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    CListViewImpl* list = f.left->GetFullList();
    // x = 20 within the first row height hits the name column's header.
    const wxPoint name_header(20, list->GetRowHeight() / 2);
    click(list, name_header);
    EXPECT_EQ(f.left->GetSortFlags(), kSortExt | kSortDescending); // it was ascending by extension
    click(list, name_header);
    EXPECT_EQ(f.left->GetSortFlags(), kSortExt | kSortAscending);
    // After two size commands, the expected order is size, descending.
    PaneFixture::command(f.left, wxID_VIEW_SORTSIZE);
    PaneFixture::command(f.left, wxID_VIEW_SORTSIZE);
    EXPECT_EQ(f.left->GetSortFlags(), kSortSize | kSortDescending);
    const auto rows = PaneFixture::rows(f.left);
    EXPECT_EQ(rows.front(), ".."); // folders and the parent entry stay first
    // rows[0] is "..", and rows[1] and [2] are the folders Documents and src. So rows[3] is the
    // largest file, report.pdf at 250000 bytes.
    EXPECT_EQ(rows[3], "report.pdf");
}

TEST(PaneCommands, RightClickSelectsUnderTheSelectAction) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    // With Context set to 2, the test expects a right click to mark the row rather than only move
    // the cursor.
    f.module().options().Context = 2;
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    CListViewImpl* list = f.left->GetFullList();
    const int row = f.left->GetDoc().find_row("notes.txt");
    // 30 pixels in and 3 down from the row's top-left corner lands inside that row.
    click(list, list->GetRowRect(row).GetPosition() + wxPoint(30, 3), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(f.left->GetDoc().at_row(row).selected);
    click(list, list->GetRowRect(0).GetPosition() + wxPoint(30, 3), wxMOUSE_BTN_RIGHT);
    EXPECT_FALSE(f.left->GetDoc().at_row(0).selected); // never the parent entry
    // Only notes.txt is marked: 1536 bytes shows as 1.50 KB, and the click on ".." added nothing.
    EXPECT_EQ(f.left->GetStatusText(), "1.50 KB in 1 file");
    // Insert toggles the cursor row and moves down; the key reaches wxID_UNDERLINE.
    f.left->FocusName("report.pdf");
    wxUIActionSimulator sim;
    // The key goes to whichever window has the focus, which is the left pane's list here.
    sim.Char(WXK_INSERT);
    tp::test::pump(100);
    EXPECT_TRUE(f.left->GetDoc().at_row(f.left->GetDoc().find_row("report.pdf")).selected);
    EXPECT_NE(PaneFixture::cursor_name(f.left), "report.pdf");
}

TEST(PaneCommands, CompareFoldersAndOtherPaneCommands) {
    PaneFixture f;
    fs::create_directories(f.dir() / "l");
    fs::create_directories(f.dir() / "r");
    write_file(f.dir() / "l/a.txt", "a");
    write_file(f.dir() / "l/b.txt", "b");
    write_file(f.dir() / "r/b.txt", "b");
    // l/b.txt is made two hours older than r/b.txt. Comparing then marks a.txt on the left,
    // because it is missing on the right, and r/b.txt on the right.
    const auto older = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(f.dir() / "l/b.txt", older);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "l")));
    ASSERT_TRUE(f.right->OpenPath(path_of(f.dir() / "r")));
    PaneFixture::command(f.left, "cmp_dir");
    // Gathers the names of the items that the pane's GetSelection returns.
    auto selected = [](CPane* p) {
        std::vector<std::string> s;
        for (const auto* item : p->GetSelection())
            s.push_back(item->name());
        return s;
    };
    EXPECT_EQ(selected(f.left), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(selected(f.right), (std::vector<std::string>{"b.txt"}));

    // panel_clone: the other pane shows this folder with the same view, order and cursor.
    f.left->SetSort(kSortName | kSortDescending);
    f.left->FocusName("b.txt");
    PaneFixture::command(f.left, "panel_clone");
    EXPECT_EQ(f.right->GetPath(), f.left->GetPath());
    EXPECT_EQ(f.right->GetSortFlags(), kSortName | kSortDescending);
    EXPECT_EQ(PaneFixture::cursor_name(f.right), "b.txt");

    // wxID_APPLY hands the focused path to the prompt, quoted when it holds a blank.
    write_file(f.dir() / "l/with blank.txt", "x");
    // The refresh is needed for the new file to appear before FocusName looks for it.
    PaneFixture::command(f.left, wxID_REFRESH);
    wxString inserted;
    // The callback captures what the pane would insert into the prompt.
    f.left->SetPromptInsert([&](const wxString& s) { inserted = s; });
    f.left->FocusName("with blank.txt");
    PaneFixture::command(f.left, wxID_APPLY);
    // The blank in "with blank.txt" makes the pane wrap the whole path in double quotes.
    EXPECT_EQ(inserted, "\"" + path_of(f.dir() / "l/with blank.txt") + "\"");

    // Timing reports the read to the frame's status line.
    f.module().options().Timing = true;
    PaneFixture::command(f.left, wxID_REFRESH);
    EXPECT_TRUE(f.frame->GetStatusBar()->GetStatusText(0).StartsWith("Read directory operation took"));

    // error: the root, and a history that starts again.
    PaneFixture::command(f.left, "error");
    EXPECT_EQ(f.left->GetPath(), "/");
    EXPECT_EQ(f.left->GetHistory().entries().size(), 1u);
}

TEST(PaneCommands, SelectAndDeselectGroupShareTheLastMask) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    // A folder whose name matches *.txt, to show that folders are left out while
    // EnableFolder_Select is false.
    fs::create_directories(f.dir() / "work/dir.txt");
    f.module().options().EnableFolder_Select = false;
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    // Answers the mask dialog: notes what it offers, then types `typed` and confirms.
    wxString offered, typed;
    wxString title;
    wxTimer answer;
    // The mask dialog runs modally inside the command, and this timer keeps firing during that
    // loop. Each tick looks for a modal CPanelDialog with an "edit" field, notes its title and
    // offered text, puts `typed` in, and ends it with OK.
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<CPanelDialog*>(w);
            if (!dlg || !dlg->IsModal()) continue;
            auto* edit = tp::app::find_control<wxTextCtrl>(dlg->GetPanel(), "edit");
            if (!edit) continue;
            title = dlg->GetTitle();
            offered = edit->GetValue();
            edit->SetValue(typed);
            dlg->EndModal(wxID_OK);
        }
    });
    answer.Start(100);
    auto selected = [&] {
        std::vector<std::string> s;
        // Only items with their selected flag set are kept. They are sorted so that the order of
        // the list does not matter.
        for (const auto* item : f.left->GetSelection())
            if (item->selected) s.push_back(item->name());
        std::sort(s.begin(), s.end());
        return s;
    };
    typed = "*.txt";
    PaneFixture::command(f.left, wxID_ADD);
    EXPECT_EQ(title, "Select files");
    // Files only: the folder dir.txt stays out while EnableFolder_Select is off.
    EXPECT_EQ(selected(), (std::vector<std::string>{"caf\xe9.txt", "notes.txt"}));
    typed = "caf*";
    PaneFixture::command(f.left, wxID_REMOVE);
    EXPECT_EQ(title, "Deselect files");
    // The deselect dialog offers "*.txt", the mask typed for select, so both commands share one
    // last mask.
    EXPECT_EQ(offered, "*.txt"); // the mask entered last, for either command
    EXPECT_EQ(selected(), (std::vector<std::string>{"notes.txt"}));
    // Stopped before the captured locals go out of scope.
    answer.Stop();
}

TEST(PaneCommands, InformationDescribesTheLocation) {
    PaneFixture f;
    fill_sample(f.dir() / "work");
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    const auto lines = CPaneInfoDialog::Describe(f.left);
    auto value = [&](const wxString& label) { return info_value(lines, label); };
    EXPECT_EQ(value("Current dir"), path_of(f.dir() / "work"));
    // The two folders are Documents and src.
    EXPECT_EQ(value("Folder count"), "2");
    // The five files are notes.txt, report.pdf, caf\xe9.txt, archive.zip and picture.png.
    EXPECT_EQ(value("File count"), "5"); // .profile is hidden
    EXPECT_NE(value("Capacity"), "<none>");
    // Nine characters with a dash at index 4: four characters, a dash, then four more.
    EXPECT_EQ(value("Serial number").length(), 9u);
    EXPECT_EQ(value("Serial number")[4], '-');
}

TEST(PaneCommands, InformationDescribesAContainer) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    fs::create_directories(f.dir() / "src");
    fs::create_directories(f.dir() / "work");
    // 100000 bytes / 1024 = 97.65625 KB, which the size line below is expected to show as "97.6
    // KB".
    write_file(f.dir() / "src/big.txt", std::string(100000, 'a'));
    ASSERT_EQ(
        tp::test::run({"zip", "-q", (f.dir() / "work/pack.zip").string(), "big.txt"}, (f.dir() / "src").string())
            .status,
        0);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work/pack.zip")));
    const auto lines = CPaneInfoDialog::Describe(f.left);
    auto value = [&](const wxString& label) { return info_value(lines, label); };
    EXPECT_EQ(value("Location"), path_of(f.dir() / "work"));
    EXPECT_EQ(value("Name"), "pack.zip");
    EXPECT_EQ(value("System"), "DOS"); // the zip driver lists in the Windows layout
    EXPECT_EQ(value("File count"), "1");
    EXPECT_NE(value("Compressed"), "<none>");
    // The unpacked size with the ratio to the packed one.
    EXPECT_TRUE(value("Size").StartsWith("97.6 KB (")) << value("Size");
    // The ratio of unpacked to packed size follows in parentheses and ends in ":1)".
    EXPECT_TRUE(value("Size").EndsWith(":1)")) << value("Size");
}

TEST(PaneCommands, ASelfExtractingArchiveAsksBeforeEnteringIt) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    fs::create_directories(f.dir() / "work");
    fs::create_directories(f.dir() / "src");
    write_file(f.dir() / "src/inner.txt", "inside");
    ASSERT_EQ(
        tp::test::run({"zip", "-q", (f.dir() / "a.zip").string(), "inner.txt"}, (f.dir() / "src").string())
            .status,
        0);
    // An executable stub in front of the archive: found only by a trial mount.
    write_file(f.dir() / "work/setup.exe",
               "MZ" + std::string(4000, '\x90') + tp::test::read_file(f.dir() / "a.zip"));
    // zip -A adjusts the archive's offsets for the data in front of it, so the archive can be read
    // where it now sits.
    ASSERT_EQ(tp::test::run({"zip", "-qA", (f.dir() / "work/setup.exe").string()}).status, 0);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
    f.left->FocusName("setup.exe");
    bool asked = false;
    // Answers the question with Explore as soon as it shows.
    wxTimer answer;
    // Answers the question with Explore as soon as it shows, and records that it was asked.
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* dlg = dynamic_cast<CZipExeRunDialog*>(w); dlg && dlg->IsModal()) {
                asked = true;
                dlg->SetChoice(CZipExeRunDialog::kExplore);
                dlg->EndModal(wxID_OK);
            }
        }
    });
    answer.Start(100);
    // The command blocks in the modal dialog until the timer answers it.
    PaneFixture::command(f.left, "file_openexplore");
    answer.Stop();
    EXPECT_TRUE(asked);
    // Choosing Explore opens the file through the zip driver, showing the entry inside it.
    EXPECT_EQ(f.left->GetLocation().class_id(), tp::fs::kClassZip);
    EXPECT_EQ(PaneFixture::rows(f.left), (std::vector<std::string>{"..", "inner.txt"}));
}
