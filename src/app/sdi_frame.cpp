/*
 * Builds the main frame from the document parent frame and the two pane classes, and keeps the
 * title following the active pane's folder. The constructor is private, so callers go through
 * Create, which destroys a frame whose set-up left it without a panel.
 */
#include "app/sdi_frame.h"

#include "app/panel.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "engine/app_info.h"

CSDIFrame::CSDIFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, tp::app::command_id("window_twinpane"), tp::engine::kAppName),
      CTarvelFrame(this), CTwoPanes(this) {}

CSDIFrame::~CSDIFrame() {
    // The panes' window and the status bar use the frame while they go: they go first.
    DestroyChildren();
}

bool CSDIFrame::TryBefore(wxEvent& event) {
    // Menu and update events skip wxDocParentFrame::TryBefore; every other event still goes
    // through it.
    if (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI) return wxFrame::TryBefore(event);
    return wxDocParentFrame::TryBefore(event);
}

CSDIFrame* CSDIFrame::Create(wxTarvelModule& module) {
    auto* frame = new CSDIFrame(module.doc_manager());
    frame->SetupFrame(false, frame);
    if (!frame->Panel()) {
        frame->Destroy();
        return nullptr;
    }
    const wxString title = module.app_title();
    frame->Panel()->SetFolderShown([frame, title](const wxString& folder) {
        frame->SetTitle(wxString::Format("%s - %s", folder, title));
    });
    // Called once here, so the title is set before the first real change of pane.
    frame->Panel()->ActivePaneChanged();
    return frame;
}
