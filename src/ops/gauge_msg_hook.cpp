/*
 * Draws its own progress bar. SetRange and SetValue keep range_ at least 1 and value_ within
 * 0..range_, then ask for a repaint, and OnPaint draws both parts and the percentage into a
 * buffered DC.
 */
#include "ops/gauge_msg_hook.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CGaugeMsgHook::CGaugeMsgHook(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(-1, 20), wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CGaugeMsgHook::OnPaint, this);
}

void CGaugeMsgHook::SetRange(int range) {
    // A zero or negative range becomes 1, so the divisions in OnPaint never divide by zero.
    range_ = range > 0 ? range : 1;
    Refresh(false);
}

void CGaugeMsgHook::SetValue(int value) {
    value = value < 0 ? 0 : value > range_ ? range_ : value;
    // An unchanged value skips the repaint, so repeated calls with the same percent cost nothing.
    if (value == value_) return;
    value_ = value;
    Refresh(false);
}

void CGaugeMsgHook::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // Widened to long long so width times value cannot overflow int; width 300 with value 40 of
    // 100 fills 120 pixels.
    const int filled = static_cast<int>(static_cast<long long>(size.x) * value_ / range_);
    const wxRect done(0, 0, filled, size.y), rest(filled, 0, size.x - filled, size.y);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(highlight);
    dc.DrawRectangle(done);
    dc.SetBrush(window);
    dc.DrawRectangle(rest);
    // The percentage comes from the range: value 1 of range 3 shows "33 %".
    const wxString text = wxString::Format("%d %%", value_ * 100 / range_);
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    const wxPoint at((size.x - extent.x) / 2, (size.y - extent.y) / 2);
    {
        // The text is drawn twice, each time clipped to one part in the contrasting colour, so a
        // label across the fill edge changes colour exactly there.
        wxDCClipper clip(dc, done);
        dc.SetTextForeground(window);
        dc.DrawText(text, at);
    }
    {
        wxDCClipper clip(dc, rest);
        dc.SetTextForeground(highlight);
        dc.DrawText(text, at);
    }
}
