/*
 * Implements the shared list editing. SetupList finds the virtual list, connects its text callback
 * to the subclass's RowCount and RowText, sizes the columns, and binds the buttons and row
 * activation. OnButton turns each button into a call of a subclass hook, then marks the panel
 * modified, resets the row count and reselects a row. OnUpdateButton enables each button from the
 * selection and the row count.
 */
#include "settings/list_panel.h"

#include "resources/xrc.h"

using tp::app::command_id;

wxIMPLEMENT_DYNAMIC_CLASS(CListPanelCtrl, wxListCtrl);

void CListPanel::SetupList(const std::vector<wxString>& headings) {
    list_ = tp::app::find_control<CListPanelCtrl>(this, "list");
    if (!list_) return;
    list_->text = [this](long row, long column) {
        // Between a change and RefreshRows the list may ask for a row past the current count; such
        // rows show empty text.
        return row >= 0 && static_cast<size_t>(row) < RowCount()
                   ? RowText(static_cast<size_t>(row), static_cast<int>(column))
                   : wxString();
    };
    // Before layout the client width can be 0, so 400 DIPs are assumed. The width is split evenly,
    // e.g. 400 over two headings gives 200 per column.
    const int width = list_->GetClientSize().x > 0 ? list_->GetClientSize().x : FromDIP(400);
    for (size_t i = 0; i < headings.size(); ++i)
        list_->AppendColumn(headings[i], wxLIST_FORMAT_LEFT, static_cast<int>(width / headings.size()));
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        // With an activate callback set, as CListDialog sets one, activation never edits.
        // Otherwise a successful edit marks the panel modified.
        if (activate_)
            activate_(e.GetIndex());
        else if (EditRow(static_cast<size_t>(e.GetIndex()))) {
            SetModified();
            RefreshRows();
        }
    });
    for (const char* name :
         {"wxID_ADD", "ID_MENU", "edit", "wxID_UP", "wxID_DOWN", "wxID_REMOVE", "wxID_CLEAR"}) {
        // Bound on the panel by id, so it catches the button events that rise from its child
        // buttons.
        Bind(wxEVT_BUTTON, &CListPanel::OnButton, this, command_id(name));
        Bind(wxEVT_UPDATE_UI, &CListPanel::OnUpdateButton, this, command_id(name));
    }
    RefreshRows();
    // The first row starts selected, so the selection-dependent buttons start enabled.
    if (RowCount() > 0 && GetSelection() < 0) Select(0);
}

long CListPanel::GetSelection() const {
    return list_ ? list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void CListPanel::Select(long row) {
    if (!list_ || row < 0 || row >= list_->GetItemCount()) return;
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(row);
}

void CListPanel::RefreshRows() {
    if (!list_) return;
    list_->SetItemCount(static_cast<long>(RowCount()));
    list_->Refresh();
}

void CListPanel::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    const long row = GetSelection();
    // The count is taken before the action, so the Down bound and the Remove All test see the list
    // as it was.
    const size_t count = RowCount();
    bool changed = false;
    long select = row;
    if (id == wxID_ADD) {
        changed = AddRow();
        // Add appends, so the new last row is selected. If nothing was added, changed is false and
        // the selection is left alone.
        select = static_cast<long>(RowCount()) - 1;
    } else if (id == command_id("ID_MENU")) {
        changed = MenuButton(static_cast<wxWindow*>(event.GetEventObject()));
        // The old selection stays unless the menu added rows.
        if (RowCount() > count) select = static_cast<long>(RowCount()) - 1;
    } else if (row >= 0) {
        const size_t r = static_cast<size_t>(row);
        if (id == command_id("edit")) {
            changed = EditRow(r);
        } else if (id == wxID_UP && r > 0) {
            SwapRows(r, r - 1);
            changed = true;
            select = row - 1;
        } else if (id == wxID_DOWN && r + 1 < count) {
            SwapRows(r, r + 1);
            changed = true;
            select = row + 1;
        } else if (id == wxID_REMOVE) {
            RemoveRow(r);
            changed = true;
            // The same index stays selected, or the new last row, e.g. removing row 4 of 5 selects
            // row 3. Removing the only row gives -1, which Select ignores.
            select = std::min<long>(row, static_cast<long>(RowCount()) - 1);
        }
    }
    // Remove All needs no selection, so it sits outside the row branch. The old row passed to
    // Select afterwards is out of range and ignored.
    if (id == wxID_CLEAR && count > 0) {
        RemoveAllRows();
        changed = true;
    }
    if (!changed) return;
    SetModified();
    RefreshRows();
    Select(select);
}

void CListPanel::OnUpdateButton(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    const long row = GetSelection();
    const long count = static_cast<long>(RowCount());
    // Buttons not named here, Add and the menu button, get no Enable call and stay enabled.
    if (id == command_id("edit") || id == wxID_REMOVE)
        event.Enable(row >= 0);
    else if (id == wxID_UP)
        event.Enable(row > 0);
    else if (id == wxID_DOWN)
        event.Enable(row >= 0 && row + 1 < count);
    else if (id == wxID_CLEAR)
        event.Enable(count > 0);
}
