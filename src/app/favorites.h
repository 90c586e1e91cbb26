// CFavorites: the favourite folders of the program (owned by the application module) and their
// commands, which the application offers it before anything else:
//   "fav%d"   opens favourite N in the active pane;
//   fav_add   (Ctrl+D) "Add to Favorites" pre-filled with the active pane's folder; enabled below
//             26 entries;
//   fav_edit  (Ctrl+Shift+D) the favourites dialog; enabled while there are favourites; its
//             "&Goto" posts "fav%d" of the chosen entry to the top window.
// Every change goes into the options record (saved with the options) and rebuilds the
// "F&avorites" menu of every frame: the first three items stay, one "fav%d" item per favourite
// follows. User-interface thread only.
#pragma once

#include <wx/event.h>
#include <wx/menu.h>

#include <optional>
#include <vector>

#include "app/engine/favorites_list.h"

class CFavorites : public wxEvtHandler {
  public:
    // `stored`: the stored elements (options "Favorites").
    explicit CFavorites(const std::vector<wxString>& stored);

    // The module's favourites, or null while there is none.
    static CFavorites* Get();

    const tp::engine::CFavoriteList& List() const { return list_; }
    // Replaces the list: stored in the options, menus rebuilt.
    void SetList(const tp::engine::CFavoriteList& list);
    void Add(const tp::engine::Favorite& favorite);
    // Apply separator (when the Slash setting changes): every folder written with `separator`
    // ('/' or '\\') in place of the other one; stored and menus rebuilt like SetList().
    void ApplySeparator(wxChar separator);

    // Lookup by alias (the prompt's "NAME:"): the folder of the first favourite whose alias
    // equals `name` without regard to case.
    std::optional<wxString> FolderOfAlias(const wxString& name) const;

    // Rebuilds the "F&avorites" menu of `bar` (the menu that holds fav_add).
    void RebuildMenu(wxMenuBar* bar) const;
    // ... of every frame's menu bar.
    void RebuildMenus() const;

  private:
    void OnGoto(wxCommandEvent& event);
    void OnAdd(wxCommandEvent&);
    void OnEdit(wxCommandEvent&);
    void OnUpdateAdd(wxUpdateUIEvent& event);
    void OnUpdateEdit(wxUpdateUIEvent& event);

    tp::engine::CFavoriteList list_;
};
