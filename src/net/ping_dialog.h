// CPingDialog: the "Ping" dialog (kMsgPing): the ping panel above a Close button.
// Closing it (the button, Escape, the title bar) ends a running ping first and waits for its
// thread. User-interface thread only.
#pragma once

#include <wx/dialog.h>

class CPingPanel;

class CPingDialog : public wxDialog {
  public:
    explicit CPingDialog(wxWindow* parent);
    CPingPanel* GetPanel() const { return panel_; }

  private:
    void OnClose(wxCloseEvent&);
    void OnCancel(wxCommandEvent&);

    CPingPanel* panel_ = nullptr;
};
