// Showing a main window for the first time without the toolkit's warnings.
//
// On an X display with a window manager the toolkit holds back a top-level window's first show
// until the manager has told the frame's borders, and meanwhile realizes the window with a
// made-up allocation two pixels wide: the menu bar and the notebook of the multiple-document
// frame are then laid out in it and GTK prints criticals ("gtk_distribute_natural_allocation",
// "Negative content width") on standard error. Giving the window its own size as allocation
// before it is realized lets the toolkit skip that. User-interface thread.
#pragma once

#include <wx/toplevel.h>

namespace tp::app {

// Shows `window` (a window already shown is only shown again).
void show_top_level(wxTopLevelWindow* window);

} // namespace tp::app
