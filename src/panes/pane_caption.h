// CPaneCaption: the caption of a pane: its path, in the system's caption colours (active or
// inactive), with the buttons `caption_menu`, `caption_maximize` and `caption_close` at its right
// end. A click on a button sends its command to the pane (the pane turns `caption_close` into
// leaving quick view while in it); a click on a path segment opens the path up to that segment;
// a click elsewhere activates the pane, or, when it is active already, sends `pane_drive` (the
// go-to-folder dialog). A right click offers `copy_dir`. User-interface thread only.
#pragma once

#include <wx/window.h>

#include <vector>

class CPane;

class CPaneCaption : public wxWindow {
  public:
    CPaneCaption(CPane* pane, wxWindow* parent, wxWindowID id);

    void SetPath(const wxString& path);
    const wxString& GetPath() const { return path_; }
    void SetActive(bool active);
    bool IsActiveLook() const { return active_; }
    // The folder a click at x opens (empty: no segment there).
    wxString SegmentAt(int x) const;

    wxSize DoGetBestSize() const override;

  private:
    struct Segment {
        int left, right;
        wxString path;
    };
    enum Button { kMenu, kMaximize, kClose, kButtons };

    void OnPaint(wxPaintEvent&);
    void OnMouse(wxMouseEvent&);
    wxRect ButtonRect(int button) const;
    void Layout(wxDC& dc);

    CPane* pane_;
    wxString path_;
    bool active_ = false;
    std::vector<Segment> segments_;
};
