// CConfirmDialog: the question before overwriting or deleting, over the resource panel
// panel_confirm_progress, with the buttons Yes, No, No to all, Yes to older, Yes to all and Cancel
// (delete questions have no Yes to older). Modal; user-interface thread.
#pragma once

#include <wx/dialog.h>

#include "ops/engine/answer.h"
#include "ops/engine/transfer.h"

class wxCheckBox;
class wxPanel;

class CConfirmDialog : public wxDialog {
  public:
    // Asks about an existing target: list0 shows the existing target (name, size, time), list1 the
    // source. Yes is the default button.
    static tp::ops::Answer ask_overwrite(wxWindow* parent, const tp::ops::OverwriteQuestion& q);
    // Asks `text` about one entry to delete, with the check box "Always show this dialog" set;
    // `always_show` receives its state after the answer.
    static tp::ops::Answer ask_delete(wxWindow* parent, const wxString& text, bool* always_show);

    // The identifiers of the buttons besides wxID_YES, wxID_NO and wxID_CANCEL.
    static int id_no_to_all();
    static int id_yes_to_older();
    static int id_yes_to_all();

  private:
    CConfirmDialog(wxWindow* parent, bool overwrite);
    tp::ops::Answer run();
    wxPanel* panel_ = nullptr;
    wxCheckBox* check_ = nullptr;
};
