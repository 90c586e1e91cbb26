/*
 * Draws a pane's caption bar and turns clicks on it into navigation or pane commands. Each paint
 * measures the path in the bold caption font and splits it into clickable segments, one per folder
 * level (Layout fills segments_). It then draws the path and three buttons at the right end.
 * OnMouse uses the same ButtonRect geometry and segments_ to decide what a click means, so
 * SegmentAt always answers from the layout of the last paint. The colours follow active_: the
 * system highlight colours when the pane is active, the inactive-caption colours otherwise.
 */
#include "panes/pane_caption.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "panes/pane.h"

using tp::app::command_id;

namespace {

// The side of one caption button in pixels; buttons are placed kButton + 2 apart.
constexpr int kButton = 16;
// Indexed by the Button enum (kMenu, kMaximize, kClose), so its order must match the enum.
const char* const kButtonCommands[] = {"caption_menu", "caption_maximize", "caption_close"};

} // namespace

CPaneCaption::CPaneCaption(CPane* pane, wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      pane_(pane) {
    // With wxBG_STYLE_PAINT no separate erase happens: OnPaint's buffered DC clears and fills the
    // whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPaneCaption::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPaneCaption::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CPaneCaption::OnMouse, this);
    Bind(wxEVT_MOTION, &CPaneCaption::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CPaneCaption::OnMouse, this);
}

wxSize CPaneCaption::DoGetBestSize() const {
    wxClientDC dc(const_cast<CPaneCaption*>(this));
    dc.SetFont(GetFont().Bold());
    // The height fits both a button with 2 pixels above and below it and the bold text with 6
    // pixels of padding; the width of 100 is only a minimum for the sizer.
    return wxSize(100, std::max(kButton + 4, dc.GetCharHeight() + 6));
}

void CPaneCaption::SetPath(const wxString& path) {
    if (path == path_) return;
    path_ = path;
    Refresh();
}

void CPaneCaption::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    Refresh();
}

wxRect CPaneCaption::ButtonRect(int button) const {
    const wxSize size = GetClientSize();
    // Buttons are right-aligned. For a client width of 300 and kButtons = 3, kMenu sits at x = 300
    // - 3*18 - 2 = 244, kMaximize at 262 and kClose at 280, each centred vertically.
    return wxRect(size.x - (kButtons - button) * (kButton + 2) - 2, (size.y - kButton) / 2, kButton, kButton);
}

void CPaneCaption::Layout(wxDC& dc) {
    segments_.clear();
    // The text area ends 8 pixels before the menu button.
    const int room = ButtonRect(kMenu).x - 8;
    const int text_w = dc.GetTextExtent(path_).x;
    const bool centre = tp::engine::has_context() && tp::engine::context().options().CenterCaption;
    // Centring clamps at 4, so a path wider than the room starts at the left edge instead of going
    // negative.
    int x = centre ? std::max(4, (room - text_w) / 2) : 4;
    // Each segment runs through its separator and opens the path up to it (the root: "/").
    size_t pos = 0;
    while (pos < path_.size()) {
        const size_t sep = path_.find('/', pos);
        const size_t end = sep == wxString::npos ? path_.size() : sep + 1;
        const int w = dc.GetTextExtent(path_.substr(pos, end - pos)).x;
        segments_.push_back(
            {x, x + w, path_.substr(0, sep == wxString::npos ? path_.size() : std::max<size_t>(sep, 1))});
        x += w;
        pos = end;
    }
}

wxString CPaneCaption::SegmentAt(int x) const {
    for (const Segment& s : segments_) {
        // Segments are half-open [left, right); an x on the padding or on the buttons matches none
        // and gives an empty string.
        if (x >= s.left && x < s.right) return s.path;
    }
    return {};
}

void CPaneCaption::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // GTK themes give active and inactive captions nearly the same colours; the selection colours
    // mark the active pane the way the caption colours do elsewhere.
    const wxColour back =
        wxSystemSettings::GetColour(active_ ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_INACTIVECAPTION);
    const wxColour text =
        wxSystemSettings::GetColour(active_ ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_INACTIVECAPTIONTEXT);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetFont(GetFont().Bold());
    dc.SetTextForeground(text);
    Layout(dc);
    const int y = (GetClientSize().y - dc.GetCharHeight()) / 2;
    {
        // The clip keeps a long path from drawing over the buttons; the path is drawn as one
        // string from the first segment's left so it lines up with Layout's measurements.
        wxDCClipper clip(dc, wxRect(0, 0, ButtonRect(kMenu).x - 4, GetClientSize().y));
        if (!segments_.empty()) dc.DrawText(path_, segments_.front().left, y);
    }
    // All button glyphs use a 2-pixel pen in the text colour; only the brush changes per glyph.
    dc.SetPen(wxPen(text, 2));
    for (int b = 0; b < kButtons; ++b) {
        const wxRect r = ButtonRect(b).Deflate(4);
        switch (b) {
        case kMenu: {
            const wxPoint tri[] = {wxPoint(r.x, r.y + 2), wxPoint(r.GetRight(), r.y + 2),
                                   wxPoint(r.x + r.width / 2, r.GetBottom() - 1)};
            dc.SetBrush(wxBrush(text));
            dc.DrawPolygon(3, tri);
            break;
        }
        case kMaximize:
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(r);
            break;
        default:
            // The close button is an X of two diagonals across the deflated rectangle; the
            // one-pixel offsets carry the lines to its far corners.
            dc.DrawLine(r.GetTopLeft(), r.GetBottomRight() + wxPoint(1, 1));
            dc.DrawLine(r.GetTopRight() + wxPoint(1, 0), r.GetBottomLeft() + wxPoint(0, 1));
        }
    }
}

void CPaneCaption::OnMouse(wxMouseEvent& event) {
    const wxPoint pt = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) {
        const bool on_segment = type == wxEVT_MOTION && !SegmentAt(pt.x).empty();
        // wxNullCursor restores the default cursor when the mouse leaves a segment or the window.
        SetCursor(on_segment ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        return;
    }
    if (type == wxEVT_RIGHT_DOWN) {
        wxMenu menu;
        menu.Append(command_id("copy_dir"), _("&Copy Path"));
        // The popup's copy_dir command goes up from the caption to the pane, whose handler copies
        // the folder path.
        PopupMenu(&menu, pt);
        return;
    }
    // Buttons are tested before segments; their commands go straight to the pane's event handler,
    // so the pane's bindings and the handlers after it see them.
    for (int b = 0; b < kButtons; ++b) {
        if (ButtonRect(b).Contains(pt)) {
            wxCommandEvent e(wxEVT_MENU, command_id(kButtonCommands[b]));
            e.SetEventObject(this);
            pane_->GetEventHandler()->ProcessEvent(e);
            return;
        }
    }
    const wxString folder = SegmentAt(pt.x);
    // The last segment equals path_ (the folder already shown), so a click on it falls through to
    // the activate or pane_drive case below.
    if (!folder.empty() && folder != path_) {
        pane_->Activate();
        pane_->OpenPath(folder);
        return;
    }
    // A click on empty space or on the current folder first activates an inactive pane; only a
    // click on an active one opens the go-to-folder command.
    if (pane_->IsActive()) {
        wxCommandEvent e(wxEVT_MENU, command_id("pane_drive"));
        e.SetEventObject(this);
        pane_->GetEventHandler()->ProcessEvent(e);
    } else {
        pane_->Activate();
    }
}
