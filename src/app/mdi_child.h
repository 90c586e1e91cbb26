// CMDIChild: a pane window of the multiple-document frame: one pane pair, titled with its active
// pane's folder. While it is the active child, the frame's command route goes to its panes.
#pragma once

#include <wx/mdi.h>

#include "app/two_panes.h"

class CMDIFrame;

class CMDIChild : public wxMDIChildFrame, public CTwoPanes {
  public:
    // Creates a pane window in `parent` ("dp_mdi"); null when its resources are missing.
    static CMDIChild* Create(CMDIFrame* parent);
    ~CMDIChild() override;

  private:
    explicit CMDIChild(CMDIFrame* parent);
    void OnActivate(wxActivateEvent& event);

    CMDIFrame* parent_;
};
