// CTwoPanes: a pane pair, as the single-document frame and each pane window of the
// multiple-document frame hold it: the panes' window (CPanel) and the viewer panel that can take
// its place. The pair registers with the module while it lives (drive notices, the list of
// pairs).
#pragma once

#include <wx/window.h>

#include <vector>

#include "engine/command_table.h"

class CPanel;
class CViewerPanel;

class CTwoPanes {
  public:
    explicit CTwoPanes(wxWindow* window) : window_(window) {}
    virtual ~CTwoPanes();
    CTwoPanes(const CTwoPanes&) = delete;
    CTwoPanes& operator=(const CTwoPanes&) = delete;

    // Pane pair set-up: loads the content `resource` ("dp_frame" or "dp_mdi") into the window,
    // finds `pane` and `viewer`, builds the panes' window, loads the layout settings, registers
    // the pair and gives the first pane the focus. False when the resources lack the panels.
    bool SetupPanes(const char* resource, const std::vector<tp::engine::AccelEntry>& accelerators);

    CPanel* Panel() const { return panel_; }
    CViewerPanel* ViewerPanel() const { return viewer_; }
    // The active pane of the pair (null before set-up).
    wxWindow* ActivePane() const;

  private:
    wxWindow* window_;
    CPanel* panel_ = nullptr;
    CViewerPanel* viewer_ = nullptr;
    bool registered_ = false;
};
