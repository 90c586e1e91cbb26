// CKeyBar: a toolbar that shows one layer of the function-key bar (F1 to F12 with their labels,
// tool tips and check buttons). The frame decides where it stands and which layer is visible. A
// right click on the user menu's button pops up the items of the global user menu; right clicks
// elsewhere are left to the frame.
#pragma once

#include <wx/aui/auibar.h>

#include <vector>

#include "engine/command_table.h"

class CKeyBar : public wxAuiToolBar {
  public:
    // Builds the twelve buttons of `layer` (0 plain, 1 Ctrl, 2 Alt, 3 Shift); `table` gives the
    // key texts of tool tips. Each button sends its command like a menu item.
    CKeyBar(wxWindow* parent, wxWindowID id, int layer, const std::vector<tp::engine::AccelEntry>& table);

    int layer() const { return layer_; }

  private:
    int layer_;
};
