// CFavEditDialog: "Add to Favorites" (panel "panel_favedit"): the folder (combo box "combobox" with
// the panes' folders, the folder dialog behind "browse", the special folders behind "button") and
// the optional alias ("edit"). OK refuses an empty folder and characters the stored form cannot
// keep.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "app/engine/favorites_list.h"

class wxComboBox;
class wxTextCtrl;

class CFavEditDialog : public wxDialog {
  public:
    CFavEditDialog(wxWindow* parent, const tp::engine::Favorite& initial, const std::vector<wxString>& folders);

    tp::engine::Favorite GetFavorite() const;

  private:
    void OnOk(wxCommandEvent&);

    wxComboBox* folder_ = nullptr;
    wxTextCtrl* alias_ = nullptr;
};
