/*
 * Converts the main window's stored state between text of five comma-separated integers and a
 * WindowState, and places a window rectangle inside a display's work area by clamping a stored one
 * or centring a default.
 */
#include "engine/window_state.h"

#include <wx/arrstr.h>

#include <algorithm>

namespace tp::engine {

std::optional<WindowState> parse_window_state(const wxString& text) {
    wxArrayString parts = wxSplit(text, ',', 0);
    if (parts.size() != 5) return std::nullopt;
    long v[5];
    for (size_t i = 0; i < 5; ++i) {
        if (!parts[i].Trim().Trim(false).ToLong(&v[i])) return std::nullopt;
    }
    // Refuses a state outside 0 to 3 or a width or height of zero or less; left and top may be
    // negative.
    if (v[0] < kWindowNormal || v[0] > kWindowFullScreen || v[3] <= 0 || v[4] <= 0) return std::nullopt;
    return WindowState{
        static_cast<int>(v[0]),
        {static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4])}};
}

wxString format_window_state(const WindowState& s) {
    return wxString::Format("%d,%d,%d,%d,%d", s.state, s.rect.x, s.rect.y, s.rect.width, s.rect.height);
}

WindowRect clamp_to_area(WindowRect r, const WindowRect& area) {
    r.width = std::min(r.width, area.width);
    r.height = std::min(r.height, area.height);
    // Width is already at most the area's, so the upper bound never falls below area.x: in an area
    // at 0 and 1000 wide, x 900 with width 300 becomes 700.
    r.x = std::clamp(r.x, area.x, area.x + area.width - r.width);
    r.y = std::clamp(r.y, area.y, area.y + area.height - r.height);
    return r;
}

WindowRect default_window_rect(const WindowRect& area) {
    WindowRect r;
    r.width = area.width * 9 / 10;
    r.height = area.height * 9 / 10;
    r.x = area.x + (area.width - r.width) / 2;
    r.y = area.y + (area.height - r.height) / 2;
    return r;
}

} // namespace tp::engine
