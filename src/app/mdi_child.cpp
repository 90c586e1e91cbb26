/*
 * An MDI child window holding two panes. Create builds it, sets up its panes and reports it to the
 * parent as active. Activation reports it again, and the destructor tells the parent it is gone.
 */
#include "app/mdi_child.h"

#include "app/mdi_frame.h"
#include "app/panel.h"
#include "app/tarvel_module.h"

CMDIChild::CMDIChild(CMDIFrame* parent)
    : wxMDIChildFrame(parent, wxID_ANY, module().app_title(), wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxMAXIMIZE),
      CTwoPanes(this), parent_(parent) {
    Bind(wxEVT_ACTIVATE, &CMDIChild::OnActivate, this);
}

CMDIChild::~CMDIChild() {
    parent_->ChildGone(this);
}

CMDIChild* CMDIChild::Create(CMDIFrame* parent) {
    auto* child = new CMDIChild(parent);
    // A child whose panes fail to set up is destroyed, and Create returns null.
    if (!child->SetupPanes("dp_mdi", parent->Accelerators())) {
        child->Destroy();
        return nullptr;
    }
    // The child's title follows the folder the panel shows; ActivePaneChanged then sets it once at
    // the start.
    child->Panel()->SetFolderShown([child](const wxString& folder) { child->SetTitle(folder); });
    child->Panel()->ActivePaneChanged();
    child->Show();
    parent->ChildActivated(child);
    return child;
}

void CMDIChild::OnActivate(wxActivateEvent& event) {
    // Skip lets the frame's own activation handling run as well.
    event.Skip();
    if (event.GetActive()) parent_->ChildActivated(this);
}
