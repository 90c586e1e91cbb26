// wxAuiToolBarEx: the icon toolbar ("tb0", window name `toolbar`): 45 entries (32 buttons and 13
// separators) in a fixed order; `left_tree`, `right_tree`, `ftp` and `view_fullscreen` are check
// buttons that show their command's checked state. Icons come from the desktop's icon theme, the
// toolkit's own art where the theme has none, and the program's drawings for the pane buttons;
// small ones on a display too narrow for the whole bar at the theme's toolbar size.
#pragma once

#include <wx/aui/auibar.h>

#include <vector>

#include "engine/command_table.h"

class wxAuiToolBarEx : public wxAuiToolBar {
  public:
    // `table` gives the keys shown in the tool tips.
    wxAuiToolBarEx(wxWindow* parent, const std::vector<tp::engine::AccelEntry>& table);

    // The number of entries, separators included.
    static constexpr size_t kEntries = 45;

  private:
    void Fill(const std::vector<tp::engine::AccelEntry>& table, const wxSize& icon_size);
};
