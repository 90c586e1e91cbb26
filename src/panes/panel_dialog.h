// CPanelDialog: a dialog around a panel of the resource file, with OK and (optionally) Cancel
// below it. The pane's small dialogs (information, mask, self-extracting question) are made so.
// User-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

class CPanelDialog : public wxDialog {
  public:
    // Loads the panel `panel_name`; an invalid dialog (no panel) when the resource is missing.
    CPanelDialog(wxWindow* parent, const wxString& title, const wxString& panel_name,
                 bool with_cancel = true);
    wxPanel* GetPanel() const { return panel_; }

  private:
    wxPanel* panel_ = nullptr;
};
