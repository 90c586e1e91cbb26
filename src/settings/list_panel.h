// CListPanel: the common part of the panels that edit an ordered list (favourites, user menu, and
// the like): a virtual report list "list" (CListPanelCtrl) and the buttons wxID_ADD ("Add..."),
// "edit" ("Edit..."), wxID_UP and wxID_DOWN (swap with the neighbour), wxID_REMOVE and wxID_CLEAR
// ("Remove All"), plus an optional menu button "ID_MENU". The subclass holds the rows and says what
// adding, editing and the menu button do; the panel keeps the selection, enables the buttons and
// records whether the list was changed. The panels serve in their own dialogs (CListDialog) and as
// pages of the settings dialog. User-interface thread only.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

// The virtual list of a CListPanel: asks its panel for the texts and, when it shows icons, for
// each row's index in its small image list.
class CListPanelCtrl : public wxListCtrl {
  public:
    CListPanelCtrl() = default; // made by the resources
    std::function<wxString(long row, long column)> text;
    std::function<int(long row)> image;

  protected:
    wxString OnGetItemText(long item, long column) const override {
        return text ? text(item, column) : wxString();
    }
    int OnGetItemImage(long item) const override { return image ? image(item) : -1; }

  private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CListPanelCtrl);
};

class CListPanel : public wxPanel {
  public:
    // Finds the list and the buttons, sets the list's column headings and binds the buttons.
    void SetupList(const std::vector<wxString>& headings);

    // The selected row, or -1.
    long GetSelection() const;
    void Select(long row);
    // The list shows RowCount() rows again (after the rows changed).
    void RefreshRows();

    bool IsModified() const { return modified_; }
    void SetModified(bool modified = true) { modified_ = modified; }

    CListPanelCtrl* List() const { return list_; }

    // What activating a row (Enter, a double click) does; without it the row is edited.
    void SetActivate(std::function<void(long row)> activate) { activate_ = std::move(activate); }

  protected:
    virtual size_t RowCount() const = 0;
    virtual wxString RowText(size_t row, int column) const = 0;
    virtual void SwapRows(size_t a, size_t b) = 0;
    virtual void RemoveRow(size_t row) = 0;
    virtual void RemoveAllRows() = 0;
    // Add: appends rows (true when it did).
    virtual bool AddRow() = 0;
    // Edit: changes the row (true when it did).
    virtual bool EditRow(size_t row) = 0;
    // The menu button: true when the list changed.
    virtual bool MenuButton(wxWindow*) { return false; }

  private:
    void OnButton(wxCommandEvent& event);
    void OnUpdateButton(wxUpdateUIEvent& event);

    CListPanelCtrl* list_ = nullptr;
    std::function<void(long row)> activate_;
    bool modified_ = false;
};
