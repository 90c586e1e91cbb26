// The panes' shares of the main window's width: even at first, kept when the window changes size
// (both panes grow when it is maximised), and a dragged divider's share kept as well.
#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>

#include "app/panel.h"
#include "app/sdi_frame.h"
#include "app/tarvel_module.h"
#include "gui/gui_module_support.h"
#include "gui/gui_test_support.h"

using tp::test::pump;

namespace {

double right_share(CPanel* panel) {
    const int left = panel->GetPane(0)->GetSize().x, right = panel->GetPane(1)->GetSize().x;
    return static_cast<double>(right) / (left + right);
}

void resize(wxFrame* frame, int width, int height) {
    frame->SetSize(width, height);
    pump(300);
}

} // namespace

TEST(FrameSplit, PanesKeepTheirSharesWhenTheWindowChangesSize) {
    tp::test::ModuleSandbox box;
    tp::engine::CommandLine cmd;
    cmd.sdi = true;
    auto m = tp::test::start_module(cmd);
    ASSERT_TRUE(m);
    m->options().Confirm_EnableTray = false;
    auto* frame = dynamic_cast<CSDIFrame*>(wxTheApp->GetTopWindow());
    ASSERT_TRUE(frame);
    CPanel* panel = frame->Panel();
    frame->Show();
    pump(200);

    // A first small size, as a window manager may give while it maps the frame, then the real one.
    resize(frame, 420, 500);
    resize(frame, 1000, 700);
    EXPECT_NEAR(right_share(panel), 0.5, 0.03);
    resize(frame, 1600, 900);
    EXPECT_NEAR(right_share(panel), 0.5, 0.03);

    // The divider moved to a quarter of the width: the share stays a quarter on the next size.
    wxAuiManager& aui = panel->Aui();
    wxString layout = aui.SavePerspective();
    const wxString key = wxString::Format("dock_size(%d,0,0)=", wxAUI_DOCK_RIGHT);
    const int at = layout.Find(key);
    ASSERT_NE(at, wxNOT_FOUND);
    const size_t start = static_cast<size_t>(at) + key.length();
    layout.replace(start, layout.find('|', start) - start,
                   wxString::Format("%d", panel->GetClientSize().x * 3 / 4));
    aui.LoadPerspective(layout, true);
    pump(100);
    EXPECT_NEAR(right_share(panel), 0.75, 0.03);
    resize(frame, 900, 700);
    EXPECT_NEAR(right_share(panel), 0.75, 0.03);

    frame->Close();
    pump(100);
    tp::test::stop_module(m);
}
