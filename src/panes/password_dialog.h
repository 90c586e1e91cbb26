// CPasswordDialog: asks for a password over the resource panel panel_password. The text edit0 is
// masked; the check box password_check shows it in clear and masks it again. Asked to confirm,
// the dialog also shows the labels static0/static1 and the second text edit1, and refuses OK
// ("Different passwords") while the two texts differ. Modal; user-interface thread only.
#pragma once

#include "panes/panel_dialog.h"

class wxTextCtrl;

class CPasswordDialog : public CPanelDialog {
  public:
    CPasswordDialog(wxWindow* parent, const wxString& title, bool confirm = false);

    void SetPassword(const wxString& password);
    wxString GetPassword() const;

  private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* edit0_ = nullptr;
    wxTextCtrl* edit1_ = nullptr;
    bool confirm_ = false;
};

namespace tp::app {
// Shows the text of a masked text control in clear (`show`) or masks it again.
void show_password(wxTextCtrl* text, bool show);
} // namespace tp::app
