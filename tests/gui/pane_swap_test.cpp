// Ctrl+U (panel_swap) and the icon toolbar's list button (listview) on two panes.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/pane_support.h"
#include "panes/engine/pane_state.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;
using tp::test::write_file;
using namespace tp::panes;

// Left shows a folder with its cursor on a.txt; right shows the inside of a zip with its cursor on
// m.txt. After the swap, each cursor travels with its location.
TEST(PaneSwap, ThePanesExchangeTheirLocationsAnArchiveStaysOpenAndBackReturns) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    const fs::path folder = f.dir() / "work";
    fs::create_directories(folder / "src");
    write_file(folder / "a.txt", "a");
    write_file(folder / "src/m.txt", "m");
    // The archive holds only m.txt, so the right pane lists ".." plus one row, which the wait
    // below checks for.
    ASSERT_EQ(tp::test::run({"zip", "-q", (f.dir() / "pack.zip").string(), "m.txt"}, (folder / "src").string()).status, 0);
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(folder.string()), true, "a.txt"));
    ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8((f.dir() / "pack.zip").string()), true));
    ASSERT_TRUE(PaneFixture::wait_until([&] { return PaneFixture::rows(f.right).size() == 2; }));
    f.right->FocusName("m.txt");
    const wxString left_path = f.left->GetPath(), right_path = f.right->GetPath();

    // Sent to the active left pane. The wait gives the archive listing time to arrive in the left
    // pane.
    EXPECT_TRUE(PaneFixture::command(f.left, "panel_swap"));
    EXPECT_TRUE(PaneFixture::wait_until([&] { return PaneFixture::cursor_name(f.left) == "m.txt"; }));
    EXPECT_EQ(f.left->GetPath(), right_path);
    EXPECT_EQ(f.right->GetPath(), left_path);
    EXPECT_EQ(PaneFixture::cursor_name(f.right), "a.txt");
    EXPECT_TRUE(f.left->IsActive()) << "the active pane stays active";

    // Swapped back from the other side, and each pane's history goes back to where it was.
    EXPECT_TRUE(PaneFixture::command(f.right, "panel_swap"));
    // The second swap, sent from the right pane, puts both paths back.
    EXPECT_EQ(f.left->GetPath(), left_path);
    EXPECT_EQ(f.right->GetPath(), right_path);
    // Back on the left returns to the archive path the left pane had after the first swap, so each
    // swap is recorded in the pane's history.
    PaneFixture::command(f.left, wxID_BACKWARD);
    EXPECT_EQ(f.left->GetPath(), right_path);
}

TEST(PaneSwap, TheListButtonSwitchesBetweenTheDetailedAndTheBriefList) {
    PaneFixture f;
    f.open_frame();
    const int full = kViewFull, brief = kViewBrief, thumbs = kViewThumbs;
    ASSERT_EQ(f.left->GetViewMode(), full);
    // Each pair is the mode set before one press and the mode expected after it. Full and brief
    // toggle, while thumbnails go to full rather than brief.
    const std::pair<int, int> steps[] = {{full, brief}, {brief, full}, {thumbs, full}};
    for (auto [from, to] : steps) {
        f.left->SetViewMode(from);
        EXPECT_TRUE(PaneFixture::command(f.left, "listview"));
        EXPECT_EQ(f.left->GetViewMode(), to) << from;
    }
}
