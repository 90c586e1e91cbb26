// CPaneViewerCommands: the viewer commands of a pane: `view` and `int_view` open the current file
// for viewing (int_view: internal viewers only), `edit` and `int_edit` for editing, in the pane
// pair's viewer panel; "No editor for this type of file" when nothing can show it. A folder or
// the parent entry is left to the commands after it.
// User-interface thread only.
#pragma once

#include <wx/event.h>

class CPane;

class CPaneViewerCommands : public wxEvtHandler {
  public:
    // Binds the commands on `pane`; the pane keeps the handler (CPane::AdoptHandler).
    static CPaneViewerCommands* Attach(CPane* pane);

  private:
    explicit CPaneViewerCommands(CPane* pane) : pane_(pane) {}
    void OnOpen(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);

    CPane* pane_;
};
