#include "app/key_bar.h"

#include "app/user_menu.h"
#include "resources/xrc.h"

CKeyBar::CKeyBar(wxWindow* parent, wxWindowID id, int layer, const std::vector<tp::engine::AccelEntry>& table)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND),
      layer_(layer) {
    const auto buttons = tp::engine::key_bar_buttons(layer, tp::app::command_ids(), table);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        // The key number stands before the label, as on a function-key bar.
        const wxString text = wxString::Format("%zu %s", i + 1, b.label);
        AddTool(b.command, text, wxNullBitmap, b.tooltip, b.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // A right click on the user menu's button lists the items of the global user menu.
    Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, [this](wxAuiToolBarEvent& e) {
        if (e.GetToolId() == tp::app::command_id("usermenu")) tp::app::popup_user_menu(this, e.GetItemRect().GetBottomLeft());
        else e.Skip();
    });
    Realize();
}
