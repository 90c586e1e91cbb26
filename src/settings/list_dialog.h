// CListDialog: a dialog around one list panel of the resources (CListPanel): the panel, then the
// affirmative action (wxID_APPLY with its own label, "&Goto" or "&Run"), OK and Cancel. The
// dialog ends with wxID_APPLY, wxID_OK or wxID_CANCEL; the caller reads the panel. The
// affirmative action is enabled while a row is selected; activating a row (Enter, a double click)
// ends the dialog with it.
#pragma once

#include <wx/dialog.h>

class CListPanel;

class CListDialog : public wxDialog {
  public:
    // Loads the panel `panel` into the dialog; `apply_label` labels wxID_APPLY; `art` names the
    // dialog's icon in the art provider.
    CListDialog(wxWindow* parent, const wxString& title, const char* panel, const wxString& apply_label,
                const wxString& art);

    // The loaded panel (null when the resources lack it).
    CListPanel* Panel() const { return panel_; }

  private:
    CListPanel* panel_ = nullptr;
};
