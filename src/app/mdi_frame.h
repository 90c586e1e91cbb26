// CMDIFrame: the multiple-document main frame (the default): its children are pane windows
// (CMDIChild) and, once they exist, viewers. It starts with one pane window; files named on the
// command line are opened by their viewers once those exist. `panel_onoff` minimises the active
// pane window, or maximises it when it is minimised.
#pragma once

#include <wx/docmdi.h>

#include "app/tarvel_frame.h"

class CMDIChild;
class wxTarvelModule;

class CMDIFrame : public wxDocMDIParentFrame, public CTarvelFrame {
  public:
    static CMDIFrame* Create(wxTarvelModule& module);
    ~CMDIFrame() override;

    // The route's pane stage follows the active pane window.
    void ChildActivated(CMDIChild* child);
    void ChildGone(CMDIChild* child);
    CMDIChild* ActiveChild() const { return active_; }

  protected:
    CTwoPanes* ActivePair() override;
    wxWindow* ClosableChild() override;
    // Commands take the frame's route (CCommandRouter), in which the document manager comes
    // after the panes and the frame's own table; the document frame would offer it every
    // command first.
    bool TryBefore(wxEvent& event) override;

  private:
    explicit CMDIFrame(wxDocManager* manager);
    void OnPanelOnOff(wxCommandEvent&);

    CMDIChild* active_ = nullptr;
};
