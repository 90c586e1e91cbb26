/*
 * Builds the multiple-document main frame and keeps the command route's pane stage pointed at the
 * active pane window. Create() makes the frame, binds panel_onoff and adds the first pane window;
 * if that window cannot be made, the frame is destroyed and null is returned. Pane windows report
 * through ChildActivated() and ChildGone(). active_ holds the last activated window and is cleared
 * only when that same window goes.
 */
#include "app/mdi_frame.h"

#include "app/command_router.h"
#include "app/mdi_child.h"
#include "app/panel.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "viewers/viewer_panel.h"
#include "engine/app_info.h"

CMDIFrame::CMDIFrame(wxDocManager* manager)
    : wxDocMDIParentFrame(manager, nullptr, tp::app::command_id("window_twinpane"), tp::engine::kAppName,
                          wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU),
      CTarvelFrame(this) {}

CMDIFrame::~CMDIFrame() {
    // The pane windows tell this frame that they go: they must go while it is whole.
    DestroyChildren();
}

CMDIFrame* CMDIFrame::Create(wxTarvelModule& module) {
    auto* frame = new CMDIFrame(module.doc_manager());
    // Ctrl+W closes the current window here, not the program.
    frame->SetupFrame(true, nullptr);
    frame->Bind(wxEVT_MENU, &CMDIFrame::OnPanelOnOff, frame, tp::app::command_id("panel_onoff"));
    if (!CMDIChild::Create(frame)) {
        frame->Destroy();
        return nullptr;
    }
    return frame;
}

CTwoPanes* CMDIFrame::ActivePair() {
    return active_;
}

wxWindow* CMDIFrame::ClosableChild() {
    wxMDIChildFrame* child = GetActiveChild();
    // Only a child that is not a pane window counts as closable, such as a viewer. With a pane
    // window active, or with no child at all, the result is null.
    return child && !dynamic_cast<CMDIChild*>(child) ? child : nullptr;
}

bool CMDIFrame::TryBefore(wxEvent& event) {
    // Menu and update-UI events bypass wxDocMDIParentFrame's own TryBefore, which would hand them
    // to the document manager first. All other events keep the document frame's handling.
    if (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI)
        return wxMDIParentFrame::TryBefore(event);
    return wxDocMDIParentFrame::TryBefore(event);
}

void CMDIFrame::ChildActivated(CMDIChild* child) {
    active_ = child;
    Router().set_viewer_panel(child->ViewerPanel());
    Router().set_panes(child->Panel(), [child] { return child->ActivePane(); });
}

void CMDIFrame::ChildGone(CMDIChild* child) {
    // A pane window that was not the active one leaves the route untouched.
    if (active_ != child) return;
    active_ = nullptr;
    Router().set_viewer_panel(nullptr);
    Router().set_panes(nullptr, {});
}

void CMDIFrame::OnPanelOnOff(wxCommandEvent&) {
    if (!active_) return;
    if (active_->IsIconized())
        active_->Maximize();
    else
        active_->Iconize();
}
