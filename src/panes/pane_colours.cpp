/*
 * Resolves the options' stored colours and scheme numbers into wxColours for the pane lists.
 */
#include "panes/pane_colours.h"

#include <wx/settings.h>

namespace tp::panes {

wxColour stored_colour(engine::StoredColour c) {
    if (c > 0xFFFFFF) return wxNullColour;
    // Stored colours are 0x00BBGGRR, so red is the low byte: 0x0000FF gives wxColour(255, 0, 0).
    // Anything above 0xFFFFFF gives wxNullColour, which is not Ok.
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

PaneColours scheme_colours(int scheme, const engine::PaneScheme& custom) {
    if (scheme == 1) {
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        const wxColour hl = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const wxColour hl_text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        // Read from the system on every call. Both backgrounds are the window colour, so there are
        // no stripes, and focus and selection both use the highlight colours.
        return {text, window, window, hl_text, hl, hl_text, hl, hl};
    }
    const engine::PaneScheme s =
        scheme == 4 ? custom : engine::builtin_pane_scheme(scheme == 2 || scheme == 3 ? scheme : 0);
    return {stored_colour(s.normal.text),    stored_colour(s.normal.back0),  stored_colour(s.normal.back1),
            stored_colour(s.focus.text),     stored_colour(s.focus.back0),   stored_colour(s.selected.text),
            stored_colour(s.selected.back0), stored_colour(s.selected.back1)};
}

} // namespace tp::panes
