#include "app/command_router.h"

#include <wx/app.h>

CCommandRouter::CCommandRouter(wxWindow* frame) : frame_(frame) {}

bool CCommandRouter::offer(wxEvtHandler* handler, wxEvent& event) {
    if (!handler) return false;
    const int level = event.StopPropagation();
    // Only the handler and those chained to it: the application comes last, once.
    const bool taken = handler->ProcessEventLocally(event);
    event.ResumePropagation(level);
    return taken;
}

bool CCommandRouter::route(wxEvent& event) {
    if (viewer_ && viewer_->IsShown() && offer(viewer_->GetEventHandler(), event)) return true;
    if (offer(menu_handler_, event)) return true;
    if (panes_) {
        wxWindow* pane = active_pane_ ? active_pane_() : nullptr;
        if (pane && offer(pane->GetEventHandler(), event)) return true;
        if (offer(panes_->GetEventHandler(), event)) return true;
    }
    if (offer(frame_, event)) return true;
    if (offer(doc_manager_, event)) return true;
    return wxTheApp && wxTheApp->ProcessEvent(event);
}

bool CCommandRouter::TryBefore(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_MENU && type != wxEVT_UPDATE_UI) return wxEvtHandler::TryBefore(event);
    route(event);
    // The route ends with the application: nothing after this handler may see the event again.
    return true;
}
