// The tray hot key: a key combination grabbed on the X root window, so that it reaches the
// program whatever window has the focus, and brings the main window up. Grabbed once for each
// combination of Caps Lock and Num Lock, which X counts as modifiers. Where the display is not
// an X display (Wayland) or another program holds the key, registering fails and says why.
// User-interface thread only.
#pragma once

#include <wx/string.h>

#include <functional>

#include "engine/settings_store.h"

namespace tp::app {

// Grabs `key` (modifiers Alt 1, Ctrl 2, Shift 4; a wxKeyCode) and calls `pressed` when it is
// pressed; the previous key is released first. A key of none only releases. Returns "" or why
// the key could not be grabbed (nothing stays grabbed then).
wxString register_tray_hotkey(const engine::HotKey& key, std::function<void()> pressed);
void unregister_tray_hotkey();

} // namespace tp::app
