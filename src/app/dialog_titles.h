// Dialogs as wide as their titles.
//
// A dialog sizes itself to its contents, and a short message ("Recursion") makes a box so narrow
// that the window manager cuts its title to a letter and an ellipsis. Once installed, every
// dialog of the program (its own and the toolkit's message boxes alike) is given at least the
// width its title needs in a bold face, plus room for the title bar's icon and buttons, when it is
// shown. User-interface thread; install once after the toolkit started.
#pragma once

namespace tp::app {

void keep_dialog_titles_whole();

// The width a dialog needs for `title` on the display (in pixels, the title bar's buttons
// included).
int dialog_title_width(const char* title);

} // namespace tp::app
