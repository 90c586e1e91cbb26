// CUnbuiltCommands: the commands that a key, a menu or a button reaches but that nothing carries
// out yet. They are shown disabled (menu items, toolbar and key-bar buttons), and a key that
// still reaches one of them only rings the bell: a user sees that the command is not there,
// instead of pressing a key that does nothing.
//
// The list is kUnbuiltCommands in unbuilt_commands.cpp, grouped by the feature that will carry
// the commands out. Whoever binds a command's real handler removes its entry in the same change:
// the frame offers a command to this handler right after its menu handler, before the panes.
// User-interface thread only.
#pragma once

#include <wx/event.h>

#include <vector>

class CUnbuiltCommands : public wxEvtHandler {
  public:
    CUnbuiltCommands();

    // The identifiers of the listed commands.
    static std::vector<int> Ids();

  private:
    void OnCommand(wxCommandEvent&);
    void OnUpdate(wxUpdateUIEvent&);
};
