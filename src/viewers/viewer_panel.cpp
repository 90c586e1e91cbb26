/*
 * Shows one viewer window at a time inside the frame, in place of the "pane" and "split" windows.
 * Attach puts the viewer's bars and window in a vertical sizer and hides the panes. On its first
 * attach it saves the frame's menu bar, accelerators and title, then installs the viewer's. Detach
 * undoes all of that and then calls restore_. CloseViewer asks the document first; TryBefore
 * offers menu and update-UI events to the viewer, and closing through Esc or Close is deferred
 * with CallAfter.
 */
#include "viewers/viewer_panel.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "resources/xrc.h"
#include "viewers/document_ex.h"
#include "viewers/viewer_window.h"

wxIMPLEMENT_DYNAMIC_CLASS(CViewerPanel, wxPanel);

CViewerPanel::~CViewerPanel() {
    // The frame may go with the viewer still shown: its menu bar goes back first.
    if (viewer_) {
        // Only the menu bar is restored here, unlike Detach, which also puts back the keys and the
        // title.
        if (wxFrame* frame = Frame(); frame && frame_menu_) {
            wxMenuBar* mine = frame->GetMenuBar();
            frame->SetMenuBar(frame_menu_);
            delete mine;
        }
    }
}

// The window's own children come first, then its siblings, then each ancestor's children up to and
// including the top-level window; the first CViewerPanel found wins.
CViewerPanel* CViewerPanel::ForWindow(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent()) {
        for (wxWindow* child : w->GetChildren())
            if (auto* panel = dynamic_cast<CViewerPanel*>(child)) return panel;
        if (w->IsTopLevel()) break;
    }
    return nullptr;
}

wxFrame* CViewerPanel::Frame() const {
    // The pane window of a multiple-document frame is a frame of its own, but its menu bar and
    // keys are the main frame's.
    return wxDynamicCast(wxGetTopLevelParent(const_cast<CViewerPanel*>(this)), wxFrame);
}

bool CViewerPanel::Attach(wxViewerWindow* viewer) {
    // When the current document refuses to close, the new viewer's window is destroyed, so the
    // caller must not touch `viewer` after false.
    if (viewer_ && !CloseViewer()) {
        viewer->Window()->Destroy();
        return false;
    }
    viewer_ = viewer;
    viewer->SetHost(this);
    if (!GetSizer()) SetSizer(new wxBoxSizer(wxVERTICAL));
    wxSizer* sizer = GetSizer();
    tool_bar_ = viewer->CreateToolBar(this);
    if (tool_bar_) sizer->Add(tool_bar_, 0, wxEXPAND);
    sizer->Add(viewer->Window(), 1, wxEXPAND);
    key_bar_ = viewer->CreateKeyBar(this);
    if (key_bar_) sizer->Add(key_bar_, 0, wxEXPAND);
    status_bar_ = viewer->CreateStatusBar(this);
    if (status_bar_) sizer->Add(status_bar_, 0, wxEXPAND);
    Bind(wxEVT_CHAR_HOOK, &CViewerPanel::OnCharHook, this);

    if (wxWindow* parent = GetParent()) {
        for (const char* name : {"pane", "split"})
            if (wxWindow* w = parent->FindWindow(tp::app::command_id(name))) w->Hide();
    }
    Show();
    if (wxFrame* frame = Frame()) {
        if (!frame_menu_) {
            frame_menu_ = frame->GetMenuBar();
            frame_keys_ = frame->GetAcceleratorTable() ? *frame->GetAcceleratorTable() : wxAcceleratorTable();
            frame_title_ = frame->GetTitle();
        } else {
            delete frame->GetMenuBar();
        }
        // Detaching first leaves the old bar alive, which is why the frame's own bar was saved in
        // frame_menu_.
        frame->SetMenuBar(nullptr);
        frame->SetMenuBar(viewer->CreateMenuBar());
        std::vector<wxAcceleratorEntry> keys;
        // The common keys come first and the viewer appends its own; together they replace the
        // frame's table until Detach.
        wxViewerWindow::CommonAccelerators(keys, true);
        viewer->FillAccelerators(keys);
        frame->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    }
    // The parent is laid out again because the panes have just been hidden.
    if (GetParent()) GetParent()->Layout();
    Layout();
    viewer->UpdateTitle();
    viewer->Activate();
    return true;
}

bool CViewerPanel::CloseViewer() {
    if (!viewer_) return true;
    // A refusal leaves the viewer attached and everything as it was.
    if (wxDocumentEx* doc = viewer_->Document(); doc && !doc->CloseQuery(this)) return false;
    Detach();
    return true;
}

void CViewerPanel::Detach() {
    // viewer_ is cleared first, so TryBefore and OnCharHook stop forwarding while the windows go.
    Unbind(wxEVT_CHAR_HOOK, &CViewerPanel::OnCharHook, this);
    wxViewerWindow* viewer = viewer_;
    viewer_ = nullptr;
    // Clear(false) removes the sizer items without deleting the windows, which are then destroyed
    // explicitly.
    GetSizer()->Clear(false);
    for (wxWindow* w : {tool_bar_, viewer->Window(), key_bar_, status_bar_})
        if (w) w->Destroy();
    tool_bar_ = key_bar_ = status_bar_ = nullptr;
    Hide();
    if (wxWindow* parent = GetParent()) {
        for (const char* name : {"pane", "split"})
            if (wxWindow* w = parent->FindWindow(tp::app::command_id(name))) w->Show();
        parent->Layout();
    }
    if (wxFrame* frame = Frame(); frame && frame_menu_) {
        wxMenuBar* mine = frame->GetMenuBar();
        frame->SetMenuBar(nullptr);
        frame->SetMenuBar(frame_menu_);
        delete mine;
        frame->SetAcceleratorTable(frame_keys_);
        frame->SetTitle(frame_title_);
    }
    // Cleared, so the next Attach saves the frame's menu bar, keys and title afresh.
    frame_menu_ = nullptr;
    if (restore_) restore_();
}

void CViewerPanel::SetTitle(const wxString& title) {
    if (wxFrame* frame = Frame()) frame->SetTitle(title);
}

void CViewerPanel::ToggleToolBar() {
    // Without a tool bar the toggle does nothing, and ToolBarShown answers false.
    if (!tool_bar_) return;
    tool_bar_->Show(!tool_bar_->IsShown());
    Layout();
}

bool CViewerPanel::ToolBarShown() const { return tool_bar_ && tool_bar_->IsShown(); }

void CViewerPanel::OnCharHook(wxKeyEvent& event) {
    // Esc closes the viewer wherever its focus is (the frame would close itself otherwise).
    if (viewer_ && event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        // Deferred so the window that got the key is not destroyed inside its own key handling.
        CallAfter([this] { CloseViewer(); });
        return;
    }
    // Every other key, and Esc with a modifier, goes on to normal handling.
    event.Skip();
}

bool CViewerPanel::TryBefore(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // Without a viewer, and for any other event type, the panel behaves as a plain wxPanel.
    if (!viewer_ || (type != wxEVT_MENU && type != wxEVT_UPDATE_UI)) return wxPanel::TryBefore(event);
    const int id = event.GetId();
    if (id == wxID_CLOSE) {
        // Closing destroys windows that may be on the stack now.
        if (type == wxEVT_MENU) CallAfter([this] { CloseViewer(); });
        else static_cast<wxUpdateUIEvent&>(event).Enable(true);
        return true;
    }
    if (id == tp::app::command_id("toolbar")) {
        if (type == wxEVT_MENU) ToggleToolBar();
        else static_cast<wxUpdateUIEvent&>(event).Check(ToolBarShown());
        return true;
    }
    // ProcessEventLocally does not pass the event on to parents, so an event the viewer leaves
    // alone comes back here for the panel's usual handling.
    if (viewer_->Window()->GetEventHandler()->ProcessEventLocally(event)) return true;
    return wxPanel::TryBefore(event);
}
