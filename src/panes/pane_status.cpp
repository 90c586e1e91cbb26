/*
 * Draws a pane's one-line status window itself. SetStatus stores the text and repaints only when
 * it changed. OnPaint splits the text at tabs, draws the later fields right to left from the right
 * edge, and draws the first field clipped into the space left at the left.
 */
#include "panes/pane_status.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

CPaneStatus::CPaneStatus(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    // Paint background style: OnPaint clears the whole area itself, so nothing is erased
    // beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPaneStatus::OnPaint, this);
}

wxSize CPaneStatus::DoGetBestSize() const {
    wxClientDC dc(const_cast<CPaneStatus*>(this));
    dc.SetFont(GetFont());
    // The height is one text line plus 6 pixels; the width is a fixed 100.
    return wxSize(100, dc.GetCharHeight() + 6);
}

void CPaneStatus::SetStatus(const wxString& text) {
    if (text == text_) return;
    text_ = text;
    Refresh();
}

void CPaneStatus::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    const wxSize size = GetClientSize();
    const int y = (size.y - dc.GetCharHeight()) / 2;
    // Empty fields are kept, but they take no width and no gap.
    wxArrayString fields = wxStringTokenize(text_, "\t", wxTOKEN_RET_EMPTY_ALL);
    if (fields.empty()) return;
    // The fields after the first stand at the right, each in its own column.
    int right = size.x - 4;
    for (size_t i = fields.size(); i-- > 1;) {
        const int w = dc.GetTextExtent(fields[i]).x;
        dc.DrawText(fields[i], right - w, y);
        // Each non-empty field is followed by a 16-pixel gap. With a 400-pixel width and fields of
        // 60 and 80 pixels, the last field is drawn at 316, the other at 240, and the first field
        // is clipped to 224 pixels.
        right -= w + (fields[i].empty() ? 0 : 16);
    }
    // max(0, ...) keeps the clip width valid when the right-hand fields take up the whole width.
    wxDCClipper clip(dc, wxRect(0, 0, std::max(0, right), size.y));
    dc.DrawText(fields[0], 4, y);
}
