// The look of the favourites' and the user menu's dialogs on the display: every control lies
// inside its dialog and shows; screenshots are kept in the build folder (shots/).
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>

#include <memory>

#include "app/user_menu_dialog.h"
#include "app/engine/user_menu_doc.h"
#include "app/user_menu_item_dialog.h"
#include "resources/xrc.h"
#include "gui/gui_pane_host_support.h"
#include "gui/pane_support.h"
#include "panes/pane_icons.h"
#include "settings/list_panel.h"
#include "settings/fav_edit_dialog.h"
#include "settings/favorite_dialog.h"

using tp::engine::UserMenuItem;

namespace {

// Shows the dialog without a modal loop, checks that each named control lies inside the dialog
// with a size of its own, and keeps a screenshot.
void look_at(wxDialog* dialog, const std::string& shot, const std::vector<const char*>& controls) {
    dialog->Show();
    tp::test::pump(300);
    const wxRect inside(wxPoint(0, 0), dialog->GetClientSize());
    for (const char* name : controls) {
        wxWindow* control = dialog->FindWindow(name);
        if (!control) control = dialog->FindWindow(tp::app::command_id(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->IsShownOnScreen()) << name;
        const wxRect r(dialog->ScreenToClient(control->GetScreenPosition()), control->GetSize());
        EXPECT_TRUE(inside.Contains(r)) << name << " lies outside " << shot;
        EXPECT_GT(r.width, 4) << name;
    }
    EXPECT_FALSE(tp::test::PaneFixture::screenshot(dialog, shot).empty());
    dialog->Hide();
}

class PromptLookTest : public tp::test::PaneHostTest {};

} // namespace

TEST_F(PromptLookTest, UserMenuDialogs) {
    tp::engine::wxUserMenuDoc doc;
    doc.Load(path(box.dir / "home/work/usermenu.xml"), *module().store());
    doc.SetMenu({{{"Edit the notes", "notes.txt", "", "<selection>"},
                  {"Pack the folder", "/bin/tar", "<folder>", "-czf x.tgz ."},
                  {"More", "<folder>/tools/usermenu.xml", "", ""},
                  {"", "", "", ""}},
                 1});
    auto user = std::make_unique<CUserDialog>(frame, &doc);
    look_at(user.get(), "user_menu_dialog",
            {"title", "list", "wxID_ADD", "ID_MENU", "edit", "wxID_UP", "wxID_DOWN", "wxID_REMOVE",
             "wxID_CLEAR"});
    // Each row has the icon of what its file names: a document, a program, a nested menu (the
    // folder icon), nothing (the plain file icon).
    auto* list = tp::app::find_control<CListPanelCtrl>(user.get(), "list");
    std::vector<int> icons;
    for (long row = 0; row < 4; ++row) {
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        icons.push_back(item.GetImage());
    }
    EXPECT_EQ(icons[2], tp::panes::CPaneIcons::kFolder);
    EXPECT_EQ(icons[3], tp::panes::CPaneIcons::kFile);
    EXPECT_GE(icons[0], 0);
    EXPECT_GE(icons[1], 0);
    EXPECT_NE(icons[0], icons[1]);
    auto item =
        std::make_unique<CUserItemDialog>(frame, UserMenuItem{"Pack", "tar", "<folder>", "-czf x.tgz ."});
    look_at(item.get(), "user_menu_item_dialog",
            {"edit0", "edit1", "edit2", "edit3", "browse0", "browse1", "browse2"});
}

TEST_F(PromptLookTest, FavouritesDialogs) {
    tp::engine::CFavoriteList list;
    list.load({"/home/user/projects|proj", "/srv/data", "/media/usb stick|usb"});
    auto favorites = std::make_unique<CFavoriteDialog>(frame, list);
    look_at(favorites.get(), "favorites_dialog",
            {"title", "list", "wxID_ADD", "ID_MENU", "edit", "wxID_UP", "wxID_DOWN", "wxID_REMOVE",
             "wxID_CLEAR"});
    auto add = std::make_unique<CFavEditDialog>(frame, tp::engine::Favorite{"/home/user/projects", "proj"},
                                                std::vector<wxString>{"/home/user/projects", "/srv/data"});
    look_at(add.get(), "fav_edit_dialog", {"combobox", "button", "edit"});
}
