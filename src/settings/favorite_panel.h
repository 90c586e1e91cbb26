// CFavoritePanel: the favourites as a list (panel "config_fav"): folder and alias (shown with ":"),
// Add (the folder dialog; empty alias), the special folders behind "ID_MENU" (appended like Add),
// Edit ("Add to Favorites" on the entry), Move Up/Down, Remove, Remove All. It edits a copy of
// the list; the favourites dialog and the settings page take the copy back.
#pragma once

#include "app/engine/favorites_list.h"
#include "settings/list_panel.h"

class CFavoritePanel : public CListPanel {
  public:
    CFavoritePanel() = default; // made by the resources; Setup() follows

    void Setup(const tp::engine::CFavoriteList& list);
    const tp::engine::CFavoriteList& GetList() const { return list_; }

  protected:
    size_t RowCount() const override { return list_.size(); }
    wxString RowText(size_t row, int column) const override;
    void SwapRows(size_t a, size_t b) override;
    void RemoveRow(size_t row) override { list_.remove(row); }
    void RemoveAllRows() override { list_.clear(); }
    bool AddRow() override;
    bool EditRow(size_t row) override;
    bool MenuButton(wxWindow* button) override;

  private:
    bool Append(wxString folder);

    tp::engine::CFavoriteList list_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFavoritePanel);
};
