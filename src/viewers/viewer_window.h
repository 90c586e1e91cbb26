// wxViewerWindow: what every viewer window is besides its toolkit window (a mix-in). A viewer is
// shown by a host (CViewerPanel, in place of the panes): the host asks it for its menu bar, its
// bars and its keys, gives it the focus through Activate() and keeps the title up to date.
//
// The frame title is "%s - %s%s%s": the document's title (or its file name) with "*" while it is
// modified, the long title (by default the document type name and "Internal"), and " - Read only"
// while the document is read-only.
// User-interface thread only.
#pragma once

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <vector>

class CViewerPanel;
class wxDocumentEx;

class wxViewerWindow {
  public:
    virtual ~wxViewerWindow() = default;

    virtual wxWindow* Window() = 0;
    virtual wxDocumentEx* Document() = 0;
    // Builds the function-key bar and takes the focus; true on success.
    virtual bool Activate() = 0;
    // The viewer's menu bar (the host owns it while it is shown).
    virtual wxMenuBar* CreateMenuBar() = 0;
    // The bars the host lays out above and below the viewer (null for none).
    virtual wxWindow* CreateToolBar(wxWindow* parent) = 0;
    virtual wxWindow* CreateKeyBar(wxWindow* parent) = 0;
    virtual wxWindow* CreateStatusBar(wxWindow* parent) = 0;
    // The viewer's keys, added to `out` after the keys every viewer has.
    virtual void FillAccelerators(std::vector<wxAcceleratorEntry>& out) = 0;
    // The text after the file name in the title.
    virtual wxString LongTitle() const;

    // The keys every viewer has: Close (F10, Ctrl+F4, Esc unless in a child frame), Exit
    // (Alt+F4), Properties, About and full screen (F11).
    static void CommonAccelerators(std::vector<wxAcceleratorEntry>& out, bool esc_closes);
    wxString FrameTitle() const;
    void UpdateTitle();

    void SetHost(CViewerPanel* host) { host_ = host; }
    CViewerPanel* Host() const { return host_; }

  protected:
    // The document type name ("Text Viewer").
    virtual wxString TypeName() const = 0;

  private:
    CViewerPanel* host_ = nullptr;
};
