// CFavoriteDialog: the favourites dialog (fav_edit): a list dialog over "config_fav" whose
// affirmative action is "&Goto". It ends with wxID_OK (keep the edited list), wxID_APPLY (keep it
// and go to the chosen entry) or wxID_CANCEL.
#pragma once

#include "app/engine/favorites_list.h"
#include "settings/list_dialog.h"

class CFavoritePanel;

class CFavoriteDialog : public CListDialog {
  public:
    CFavoriteDialog(wxWindow* parent, const tp::engine::CFavoriteList& list);

    tp::engine::CFavoriteList GetList() const;
    // The selected entry, or -1.
    long GetChosen() const;
    CFavoritePanel* FavoritePanel() const;
};
