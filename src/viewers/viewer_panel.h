// CViewerPanel: the panel `viewer` of a pane pair (dp.xrc), where a viewer is shown in place of
// the panes. Attaching a viewer hides its sibling panels (`pane`, `split`), lays out the viewer
// with its tool bar, key bar and status bar, and gives the frame the viewer's menu bar, keys and
// title (the frame's own are kept and come back when the viewer goes). While a viewer is shown the
// command route offers the panel every command first (CCommandRouter): the panel passes commands
// to the viewer window, with `wxID_PROPERTIES` and Esc handled for every viewer. Detaching (the
// viewer's Close: F10, Ctrl+F4, Esc) destroys the viewer, restores the frame and gives the focus
// back to the active pane (SetRestoreFocus).
// User-interface thread only.
#pragma once

#include <wx/accel.h>
#include <wx/panel.h>

#include <functional>

class wxFrame;
class wxMenuBar;
class wxViewerWindow;

class CViewerPanel : public wxPanel {
  public:
    CViewerPanel() = default; // made by the resources
    ~CViewerPanel() override;

    // The viewer panel of the pane pair that holds `window` (a pane, a view of it), or null.
    static CViewerPanel* ForWindow(wxWindow* window);

    // Shows `viewer` (a child window of this panel) in place of the panes; a viewer shown already
    // is replaced (its document closed first: false, and `viewer` destroyed, when the user kept
    // it open).
    bool Attach(wxViewerWindow* viewer);
    // Closes the shown viewer after its document's close question; false when the user kept it.
    bool CloseViewer();
    wxViewerWindow* Viewer() const { return viewer_; }

    // Called after a viewer went (the pair focuses its active pane and shows its folder again).
    void SetRestoreFocus(std::function<void()> restore) { restore_ = std::move(restore); }
    // The frame's title while a viewer is shown.
    void SetTitle(const wxString& title);
    // Shows or hides the viewer's tool bar (`toolbar`).
    void ToggleToolBar();
    bool ToolBarShown() const;

  protected:
    bool TryBefore(wxEvent& event) override;

  private:
    wxFrame* Frame() const;
    void Detach();
    void OnCharHook(wxKeyEvent& event);

    wxViewerWindow* viewer_ = nullptr;
    wxWindow *tool_bar_ = nullptr, *key_bar_ = nullptr, *status_bar_ = nullptr;
    wxMenuBar* frame_menu_ = nullptr; // the frame's own, while the viewer's is shown
    wxAcceleratorTable frame_keys_;
    wxString frame_title_;
    std::function<void()> restore_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CViewerPanel);
};
