// CCommandRouter: the order in which a command (a menu event: menu item, accelerator, key-bar or
// toolbar button) and its update-UI request travel until a handler takes it:
//   1. the viewer panel, while one is shown in place of the panes;
//   2. the frame's menu handler;
//   3. the active pane (with its own handler chain), then the panes' window;
//   4. the frame's own table, the document manager, and finally the application.
// The router is pushed on the frame as its first event handler. While a stage that is a child
// window looks at the event its propagation level is zero, so the child never passes it back up.
// User-interface thread only.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <functional>

class CCommandRouter : public wxEvtHandler {
  public:
    explicit CCommandRouter(wxWindow* frame);

    // Each stage may be absent (null). The router does not own them.
    void set_viewer_panel(wxWindow* panel) { viewer_ = panel; }
    void set_menu_handler(wxEvtHandler* handler) { menu_handler_ = handler; }
    void set_panes(wxWindow* panes, std::function<wxWindow*()> active_pane) {
        panes_ = panes;
        active_pane_ = std::move(active_pane);
    }
    void set_doc_manager(wxEvtHandler* manager) { doc_manager_ = manager; }

    // Offers the event to the stages in order; true when one of them took it.
    bool route(wxEvent& event);

  protected:
    bool TryBefore(wxEvent& event) override;

  private:
    bool offer(wxEvtHandler* handler, wxEvent& event);

    wxWindow* frame_;
    wxWindow* viewer_ = nullptr;
    wxEvtHandler* menu_handler_ = nullptr;
    wxWindow* panes_ = nullptr;
    std::function<wxWindow*()> active_pane_;
    wxEvtHandler* doc_manager_ = nullptr;
};
