// Where a pane's dialogs appear.
#pragma once

class wxTopLevelWindow;

namespace tp::panes {

// Centres `dialog` over its parent window (a pane, usually) when the dialog fits inside it, else
// over the parent's main window, and keeps it on the main window's display. The toolkit's own
// centring on the parent pushes a dialog wider than a narrow pane against the screen's edge.
// Call it once the dialog has its size, before it is shown.
void centre_over_pane(wxTopLevelWindow* dialog);

} // namespace tp::panes
