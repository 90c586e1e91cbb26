// The main window's stored state ("WndPos/Twinpane": "%d,%d,%d,%d,%d" = state, left, top, width,
// height of the normal rectangle) and the rules that place a window on the screen.
#pragma once

#include <wx/string.h>

#include <optional>

namespace tp::engine {

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// 0 normal, 1 minimised, 2 maximised, 3 full screen.
enum WindowShowState : int {
    kWindowNormal = 0,
    kWindowMinimised = 1,
    kWindowMaximised = 2,
    kWindowFullScreen = 3
};

struct WindowState {
    int state = kWindowNormal;
    WindowRect rect; // the normal (restored) rectangle
    bool operator==(const WindowState&) const = default;
};

// Nothing when the text is not five integers separated by commas, or the size is not positive.
std::optional<WindowState> parse_window_state(const wxString& text);
wxString format_window_state(const WindowState& state);

// The rectangle moved and shrunk so that it lies inside `area` (the display's work area): width
// and height at most the area's, left and top at least the area's and at most its far edge less
// the size.
WindowRect clamp_to_area(WindowRect rect, const WindowRect& area);

// Without a stored rectangle: 90 per cent of the area's width and height, centred in it.
WindowRect default_window_rect(const WindowRect& area);

} // namespace tp::engine
