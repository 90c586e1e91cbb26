// CUserItemDialog: the editor of one user-menu item ("{user}Edit Menu Item", panel
// "panel_useredit"): title "edit3", file "edit0" (browse "browse0": user-menu files and programs),
// work folder "edit1" (browse "browse1") and parameters "edit2", whose button "browse2" inserts
// a placeholder ("<folder>" or "<selection>") at the caret.
#pragma once

#include <wx/dialog.h>

#include "app/user_menu_xml.h"

class wxTextCtrl;

class CUserItemDialog : public wxDialog {
  public:
    CUserItemDialog(wxWindow* parent, const tp::engine::UserMenuItem& item);

    tp::engine::UserMenuItem GetItem() const;

  private:
    wxTextCtrl* field(int i) const { return fields_[i]; }

    wxTextCtrl* fields_[4] = {}; // edit0 file, edit1 folder, edit2 parameters, edit3 title
};
