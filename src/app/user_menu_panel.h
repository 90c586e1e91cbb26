// CUserPanel: a user menu as a list (panel "config_user"): the title line "User menu" with the
// file in square brackets when the menu comes from one, the items' titles, and Add and Edit (the
// item editor CUserItemDialog), the presets behind "ID_MENU" (menu "dp_apps"), Move Up/Down, Remove
// and Remove All. Each item shows the desktop's icon for what its file names (a program, a
// document by its name, a nested menu as a folder), found by name alone so that no slow disk holds
// the list up. The same panel is the user-menu page of the settings dialog (global menu).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/engine/user_menu_doc.h"
#include "settings/list_panel.h"

namespace tp::panes {
class CPaneIcons;
}

class CUserPanel : public CListPanel {
  public:
    CUserPanel(); // made by the resources; Setup() follows
    ~CUserPanel() override;

    // Shows the menu of `doc` (which outlives the panel).
    void Setup(tp::engine::wxUserMenuDoc* doc);

    // The menu as edited, its selection the selected row.
    tp::engine::UserMenu GetMenu() const;
    // Puts the edited menu into the document and writes it (file or settings store); false when
    // it could not be written.
    bool Save();

    const tp::engine::UserMenuItem* SelectedItem() const;

  protected:
    size_t RowCount() const override { return items_.size(); }
    wxString RowText(size_t row, int) const override { return items_[row].title(); }
    void SwapRows(size_t a, size_t b) override { std::swap(items_[a], items_[b]); }
    void RemoveRow(size_t row) override { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row)); }
    void RemoveAllRows() override { items_.clear(); }
    bool AddRow() override;
    bool EditRow(size_t row) override;
    bool MenuButton(wxWindow* button) override;

  private:
    // The item a preset of "dp_apps" makes, or nothing (the user cancelled).
    std::optional<tp::engine::UserMenuItem> Preset(int command);
    int IconOf(const tp::engine::UserMenuItem& item);

    tp::engine::wxUserMenuDoc* doc_ = nullptr;
    std::vector<tp::engine::UserMenuItem> items_;
    std::unique_ptr<tp::panes::CPaneIcons> icons_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CUserPanel);
};
