// CUserItemDialog: the editor of one user-menu item ("{user}Edit Menu Item", panel
// "panel_useredit"): title "edit3"; file "edit0" with its picker "pick0" (user-menu files and
// programs) and "browse0", which inserts a placeholder ("<folder>" or "<selection>") at the caret;
// work folder "edit1" with its folder picker "pick1" and "browse1", a menu of the special folders;
// parameters "edit2", whose "browse2" inserts a placeholder like "browse0".
#pragma once

#include <wx/dialog.h>

#include "app/engine/user_menu_xml.h"

class wxTextCtrl;

class CUserItemDialog : public wxDialog {
  public:
    CUserItemDialog(wxWindow* parent, const tp::engine::UserMenuItem& item);

    tp::engine::UserMenuItem GetItem() const;

  private:
    // Pops the placeholders up under the event's button and writes the chosen one into `into`.
    void InsertPlaceholder(wxCommandEvent& event, wxTextCtrl* into);
    wxTextCtrl* field(int i) const { return fields_[i]; }

    wxTextCtrl* fields_[4] = {}; // edit0 file, edit1 folder, edit2 parameters, edit3 title
};
