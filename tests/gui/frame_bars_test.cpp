// The bars' menus on right clicks: the key bar's own (user menu, Delete) and the bars menu; the
// status bar's field menus; each opened by a real click and answered by a key. Full screen.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <optional>
#include <vector>

#include "app/aui_toolbar_ex.h"
#include "app/drive_toolbar.h"
#include "app/key_bar.h"
#include "app/status_bar.h"
#include "app/engine/user_menu_xml.h"
#include "engine/settings_store.h"
#include "engine/window_state.h"
#include "gui/frame_fixture.h"

using tp::app::command_id;
using tp::test::FrameFixture;
using tp::test::pump;

namespace {

// Watches for a menu to open: records its entries, then answers it with a key (Escape closes it).
class MenuWatch : public wxEventFilter {
  public:
    explicit MenuWatch(int key) : key_(key) {
        wxEvtHandler::AddFilter(this);
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { wxUIActionSimulator().Char(key_); });
    }
    ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN && !entries) {
            wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
            if (menu) {
                entries.emplace();
                for (const wxMenuItem* item : menu->GetMenuItems()) {
                    if (!item->IsSeparator()) entries->push_back(item->GetItemLabelText());
                }
                // The answer comes once the menu has taken the keyboard.
                timer_.StartOnce(300);
            }
        }
        return Event_Skip;
    }

    std::optional<std::vector<wxString>> entries; // the first menu that opened

  private:
    int key_;
    wxTimer timer_;
};

// Clicks `button` of the mouse on `point` of `window`; answers the menu that opened (none: empty).
std::optional<std::vector<wxString>> menu_of_click(wxWindow* window, const wxPoint& point,
                                                   int button = wxMOUSE_BTN_RIGHT, int key = WXK_ESCAPE) {
    MenuWatch watch(key);
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->ClientToScreen(point));
    pump(100);
    mouse.MouseClick(button);
    for (int i = 0; i < 30 && !watch.entries; ++i) pump(50);
    pump(600); // the menu closes
    return watch.entries;
}

wxPoint centre_of(wxAuiToolBar* bar, int id) {
    const wxRect r = bar->GetToolRect(id);
    return {r.x + r.width / 3, r.y + r.height / 2};
}

const std::vector<wxString> kBarsMenu = {"Icon", "Drive", "Key", "Tree Sidebar", "Prompt", "Status Bar",
                                         "Reset Layout"};

} // namespace

TEST(FrameBars, KeyBarButtonsOpenTheirMenusAndOtherBarsTheBarsMenu) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    f.frame->Raise();
    pump(200);
    CKeyBar* keys = f.panel->GetKeyBar(0);

    // Delete gives the trash; the other buttons the bars menu.
    EXPECT_EQ(menu_of_click(keys, centre_of(keys, wxID_CLEAR)), std::vector<wxString>{"Trash"});
    EXPECT_EQ(menu_of_click(keys, centre_of(keys, command_id("wxID_COPY"))), kBarsMenu);
    // Its status bar entry reaches the frame.
    EXPECT_EQ(menu_of_click(keys, centre_of(keys, command_id("wxID_COPY")), wxMOUSE_BTN_RIGHT, 'b'), kBarsMenu);
    EXPECT_FALSE(f.frame->GetStatusBar()->IsShown());
    f.command("statusbar");
    EXPECT_TRUE(f.frame->GetStatusBar()->IsShown());

    // The user menu's button lists the items of the global user menu, by name or else by file.
    tp::engine::UserMenu menu;
    menu.items = {{"Hello", "/bin/true", "", ""}, {"", "/bin/false", "", ""}};
    tp::engine::write_store_menu(*f.m->store(), menu, false);
    EXPECT_EQ(menu_of_click(keys, centre_of(keys, command_id("usermenu"))),
              (std::vector<wxString>{"Hello", "/bin/false"}));

    // The other bars and the prompt: the bars menu, whose entries act on the panes' window.
    EXPECT_EQ(menu_of_click(f.panel->GetIconToolbar(), centre_of(f.panel->GetIconToolbar(), wxID_HOME)), kBarsMenu);
    CDriveToolbar* drives = f.panel->GetDriveToolbar();
    const wxRect first = drives->GetToolRect(drives->FindToolByIndex(0)->GetId());
    EXPECT_EQ(menu_of_click(drives, {first.GetRight() + 20, first.y + first.height / 2}), kBarsMenu)
        << "the bar's empty part";
    ASSERT_TRUE(f.panel->IsBarShown("tb1"));
    EXPECT_EQ(menu_of_click(f.panel->GetPrompt(), {5, 5}, wxMOUSE_BTN_RIGHT, 'd'), kBarsMenu);
    EXPECT_FALSE(f.panel->IsBarShown("tb1")) << "Drive hid the drive toolbar";
}

TEST(FrameBars, StatusBarFieldsOpenTheirMenusWhoseCommandsFillAndEmptyTheClipboard) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    f.frame->Raise();
    pump(200);
    auto* bar = dynamic_cast<CStatusBar*>(f.frame->GetStatusBar());
    ASSERT_NE(bar, nullptr);
    auto field_centre = [&](int field) {
        wxRect r;
        bar->GetFieldRect(field, r);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    EXPECT_EQ(menu_of_click(bar, field_centre(CStatusBar::kClipboard), wxMOUSE_BTN_LEFT),
              (std::vector<wxString>{"Save As...", "Show Clipboard", "Clear Clipboard", "Remove formatting"}));
    EXPECT_EQ(menu_of_click(bar, field_centre(CStatusBar::kClock), wxMOUSE_BTN_LEFT),
              (std::vector<wxString>{"Copy time to Clipboard", "Copy date to Clipboard", "Time Sync..."}));
    // Show Clipboard opens the text viewer: nothing disables it.
    wxUpdateUIEvent show(command_id("clipboard_show"));
    f.frame->GetEventHandler()->ProcessEvent(show);
    EXPECT_FALSE(show.GetSetEnabled() && !show.GetEnabled());

    auto shown = [&](const wxString& text) {
        for (int i = 0; i < 40 && bar->GetStatusText(CStatusBar::kClipboard) != text; ++i) pump(50);
        return bar->GetStatusText(CStatusBar::kClipboard);
    };
    const wxString date = "\"" + wxDateTime::Now().FormatDate() + "\"";
    f.command("clipboard_date");
    EXPECT_EQ(shown(date), date);
    f.command("clipboard_clear");
    EXPECT_EQ(shown("<Empty>"), "<Empty>");
}

TEST(FrameBars, FullScreenHidesWhatItsStyleSaysAndIsStoredAsItsOwnState) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    f.m->options().FullScreenStyle = wxFULLSCREEN_ALL;
    f.command("view_fullscreen");
    pump(200);
    EXPECT_TRUE(f.frame->IsFullScreen());
    EXPECT_TRUE(f.checked("view_fullscreen"));
    EXPECT_FALSE(f.panel->IsBarShown("tb0"));
    EXPECT_FALSE(f.panel->IsBarShown("tb1"));
    EXPECT_TRUE(f.panel->IsBarShown("keybar"));
    f.frame->SaveState(*f.m->store());
    wxString stored;
    f.m->store()->read("/WndPos/Twinpane", stored);
    const auto state = tp::engine::parse_window_state(stored);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, tp::engine::kWindowFullScreen);
    EXPECT_LT(state->rect.width, wxGetDisplaySize().x) << "the normal rectangle, not the full screen";
    f.command("view_fullscreen");
    pump(200);
    EXPECT_FALSE(f.frame->IsFullScreen());
    EXPECT_TRUE(f.panel->IsBarShown("tb0"));
    EXPECT_TRUE(f.panel->IsBarShown("tb1"));
}
