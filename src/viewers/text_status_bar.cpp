/*
 * A five-field status bar. ShowState formats the caret position and the mode flags and writes each
 * field through Put.
 */
#include "viewers/text_status_bar.h"

#include <wx/intl.h>

#include <algorithm>

CTextStatusBar::CTextStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, 0) {
    // The short fields grow where the desktop's font needs more room for their words.
    auto fit = [this](int width, const wxString& text) { return std::max(width, GetTextExtent(text).x + 12); };
    // A field is at least its minimum and at least its word plus 12 px: "OVR" measuring 40 px gets
    // 52.
    const int widths[] = {-1, 85, fit(30, _("Read")), fit(25, _("OVR")), fit(35, _("CAPS"))};
    const int styles[] = {wxSB_FLAT, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};
    SetFieldsCount(5, widths);
    SetStatusStyles(5, styles);
}

void CTextStatusBar::Put(int field, const wxString& text) {
    // Unchanged fields are not rewritten, since ShowState runs on every idle event.
    if (GetStatusText(field) != text) SetStatusText(text, field);
}

void CTextStatusBar::ShowState(long line, long column, bool read_only, bool overwrite, bool caps) {
    Put(1, wxString::Format(_("Ln %d, Col %d"), static_cast<int>(line), static_cast<int>(column)));
    Put(2, read_only ? _("Read") : wxString());
    Put(3, overwrite ? _("OVR") : wxString());
    Put(4, caps ? _("CAPS") : wxString());
}
