// CPromptCommands: the commands of the prompt and the user menu that act on the active pane pair
// (CPaneHost::Active()), carried out at the application's stage of the route when no pane took
// them: cmd_history (Alt+F8), wxID_APPLY (Ctrl+Enter: the focused name into the prompt), usermenu
// (F12) and usermenu_new (Shift+F12). Owned by the application module, chained behind the
// favourites.
#pragma once

#include <wx/event.h>

class CPromptCommands : public wxEvtHandler {
  public:
    CPromptCommands();
};
