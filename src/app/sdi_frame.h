// CSDIFrame: the single-document main frame ("sdi"): one pane pair fills it. Its title is
// "%s - %s", the active pane's folder and the application's title.
#pragma once

#include <wx/docview.h>

#include "app/tarvel_frame.h"
#include "app/two_panes.h"

class wxTarvelModule;

class CSDIFrame : public wxDocParentFrame, public CTarvelFrame, public CTwoPanes {
  public:
    // Creates the frame with its pair and runs the frame set-up; null when that failed.
    static CSDIFrame* Create(wxTarvelModule& module);
    ~CSDIFrame() override;

  protected:
    CTwoPanes* ActivePair() override { return this; }
    // Commands take the frame's route (CCommandRouter), in which the document manager comes
    // after the panes and the frame's own table; the document frame would offer it every
    // command first.
    bool TryBefore(wxEvent& event) override;

  private:
    explicit CSDIFrame(wxDocManager* manager);
};
