// CUserDialog: the user-menu dialog (usermenu, F12): a list dialog over "config_user" whose
// affirmative action is "{user}&Run" (wxID_APPLY). Run and OK write the edited menu back to where it
// came from; Run then runs the selected item.
#pragma once

#include "app/engine/user_menu_doc.h"
#include "settings/list_dialog.h"

class CUserPanel;

class CUserDialog : public CListDialog {
  public:
    CUserDialog(wxWindow* parent, tp::engine::wxUserMenuDoc* doc);

    CUserPanel* UserPanel() const;
};
