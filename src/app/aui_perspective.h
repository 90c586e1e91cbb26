// wxAuiPerspective: remembers the layout of a dockable-layout manager as it was first built and
// restores it on `view_resetlayout` (not the layout loaded from the settings). Pushed on the
// panes' window, so that the command reaches it in the panes' window's stage of the route.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/event.h>

#include <functional>

class wxAuiPerspective : public wxEvtHandler {
  public:
    explicit wxAuiPerspective(wxAuiManager& manager);

    // Records the manager's current layout as the one to come back to.
    void Record() { perspective_ = manager_.SavePerspective(); }
    const wxString& Recorded() const { return perspective_; }
    // Loads the recorded layout; `restored` (when set) is then told, to align what depends on it.
    void Restore();
    void SetOnRestored(std::function<void()> restored) { restored_ = std::move(restored); }

  private:
    void OnReset(wxCommandEvent&) { Restore(); }

    wxAuiManager& manager_;
    wxString perspective_;
    std::function<void()> restored_;
};
