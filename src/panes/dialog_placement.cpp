/*
 * Places a dialog over the pane it belongs to, falling back to the toolkit's centring when the
 * main window is missing or hidden.
 */
#include "panes/dialog_placement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace tp::panes {

void centre_over_pane(wxTopLevelWindow* dialog) {
    wxWindow* parent = dialog->GetParent();
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    if (!top || !top->IsShown()) {
        dialog->CentreOnParent();
        return;
    }
    const wxSize size = dialog->GetSize();
    const wxRect pane = parent->GetScreenRect();
    const bool fits = size.x <= pane.width && size.y <= pane.height;
    // The dialog is centred in the pane when both sides fit, else in the whole main window.
    wxRect place = wxRect(size).CentreIn(fits ? pane : top->GetScreenRect());
    const wxRect area = wxDisplay(top).GetClientArea();
    // Keeps the dialog on the display's work area: with area 0..1919 and width 600, x=1500 becomes
    // 1320; the max lets a dialog wider than the area start at its left edge.
    place.x = std::clamp(place.x, area.x, std::max(area.x, area.GetRight() + 1 - place.width));
    place.y = std::clamp(place.y, area.y, std::max(area.y, area.GetBottom() + 1 - place.height));
    dialog->Move(place.GetPosition());
}

} // namespace tp::panes
