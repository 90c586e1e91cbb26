// CPaneStatus: the status line of a pane: the selection's summary, or the focused item's name,
// size and time (tab-separated fields: the name on the left, the others right-aligned).
// User-interface thread only.
#pragma once

#include <wx/window.h>

class CPaneStatus : public wxWindow {
  public:
    CPaneStatus(wxWindow* parent, wxWindowID id);
    void SetStatus(const wxString& text);
    const wxString& GetStatus() const { return text_; }
    wxSize DoGetBestSize() const override;

  private:
    void OnPaint(wxPaintEvent&);
    wxString text_;
};
