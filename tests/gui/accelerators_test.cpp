// The command tables in the toolkit's forms.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <utility>

#include "resources/accelerators.h"
#include "resources/xrc.h"

using tp::engine::AccelEntry;
using tp::engine::kAccelCtrl;

TEST(Accelerators, ProgramStockEntriesComeBeforeTheToolkits) {
    // The AccelEntry values are written as modifier flags, key code and command id; an id with no
    // stock key, such as wxID_OK, gives nullopt.
    EXPECT_EQ(tp::app::stock_accelerator(wxID_EXIT), (AccelEntry{kAccelCtrl, 'Q', wxID_EXIT}));
    EXPECT_EQ(tp::app::stock_accelerator(wxID_REFRESH), (AccelEntry{0, WXK_F5, wxID_REFRESH}));
    EXPECT_EQ(tp::app::stock_accelerator(tp::app::command_id("goto")),
              (AccelEntry{kAccelCtrl, 'G', tp::app::command_id("goto")}));
    EXPECT_EQ(tp::app::stock_accelerator(wxID_COPY), (AccelEntry{kAccelCtrl, 'C', wxID_COPY})); // the toolkit's
    EXPECT_EQ(tp::app::stock_accelerator(wxID_OK), std::nullopt);
}

TEST(Accelerators, MenusShowTheFirstKeyOfEachCommand) {
    auto table = tp::engine::build_accelerator_table(tp::app::command_ids(), true);
    wxMenu menu;
    menu.Append(wxID_UP, "&Up\tOld+Key");
    menu.Append(tp::app::command_id("no_key_here"), "&Nothing");
    auto* sub = new wxMenu;
    sub->Append(tp::app::command_id("selection_inv"), "&Invert");
    menu.AppendSubMenu(sub, "&More");
    // The expectations below show the old "Old+Key" text after the tab replaced by the table's
    // key, submenus walked, and items with no key left alone.
    tp::app::show_keys_in_menu(&menu, table);
    // The keys are kept in a form the menu understands, numeric-pad keys included.
    auto key_of = [](wxMenuItem* item) {
        // GetAccel hands back a new entry that the caller owns, hence the unique_ptr; an item with
        // no key gives null, reported as (-1, -1).
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        return accel ? std::make_pair(accel->GetFlags(), accel->GetKeyCode()) : std::make_pair(-1, -1);
    };
    EXPECT_EQ(key_of(menu.FindItem(wxID_UP)), std::make_pair(int(wxACCEL_CTRL), int(WXK_PAGEUP)));
    // The invert command's key is a numeric-pad key and carries no modifier, so its flags are 0.
    EXPECT_EQ(key_of(sub->FindItem(tp::app::command_id("selection_inv"))), std::make_pair(0, int(WXK_NUMPAD_MULTIPLY)));
    EXPECT_EQ(menu.FindItem(tp::app::command_id("no_key_here"))->GetItemLabel(), "&Nothing");
}
