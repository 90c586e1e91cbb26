/*
 * Keeps the program's favourite list and carries out its commands. The constructor binds one
 * handler to the whole "fav%d" id range and one each to fav_add and fav_edit. Every change goes
 * through SetList, which copies the list into the options and rebuilds the Favorites menu of each
 * frame. For that reason Add and ApplySeparator edit a copy and pass it to SetList rather than
 * changing list_ in place.
 */
#include "app/favorites.h"

#include <wx/app.h>
#include <wx/frame.h>

#include "app/pane_host.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "settings/fav_edit_dialog.h"
#include "settings/favorite_dialog.h"

using tp::app::command_id;
using tp::engine::kFavRange;

CFavorites::CFavorites(const std::vector<wxString>& stored) {
    list_.load(stored);
    // range_bounds gives the lowest and highest id of the favourite range, so one Bind covers
    // every entry, and OnGoto maps the id back to an index.
    const auto [low, high] = tp::engine::range_bounds(tp::app::command_ids(), kFavRange);
    Bind(wxEVT_MENU, &CFavorites::OnGoto, this, low, high);
    Bind(wxEVT_MENU, &CFavorites::OnAdd, this, command_id("fav_add"));
    Bind(wxEVT_MENU, &CFavorites::OnEdit, this, command_id("fav_edit"));
    Bind(wxEVT_UPDATE_UI, &CFavorites::OnUpdateAdd, this, command_id("fav_add"));
    Bind(wxEVT_UPDATE_UI, &CFavorites::OnUpdateEdit, this, command_id("fav_edit"));
}

CFavorites* CFavorites::Get() { return has_module() ? module().favorites() : nullptr; }

void CFavorites::SetList(const tp::engine::CFavoriteList& list) {
    list_ = list;
    if (has_module() && module().has_options()) module().options().Favorites = list_.elements();
    RebuildMenus();
}

void CFavorites::Add(const tp::engine::Favorite& favorite) {
    tp::engine::CFavoriteList list = list_;
    list.add(favorite);
    SetList(list);
}

void CFavorites::ApplySeparator(wxChar separator) {
    tp::engine::CFavoriteList list = list_;
    // The character replaced is the other separator. Passing '/' turns every '\\' into '/', and
    // any other separator takes the place of '/'.
    list.apply_separator(separator == '/' ? '\\' : '/', separator);
    SetList(list);
}

std::optional<wxString> CFavorites::FolderOfAlias(const wxString& name) const {
    if (std::optional<size_t> index = list_.find_alias(name)) return list_.items()[*index].folder;
    return std::nullopt;
}

void CFavorites::RebuildMenu(wxMenuBar* bar) const {
    wxMenu* menu = nullptr;
    if (!bar || !bar->FindItem(command_id("fav_add"), &menu) || !menu) return;
    // Everything after fav_add, fav_edit and the separator: the placeholders of the resources and
    // the items of an earlier list.
    while (menu->GetMenuItemCount() > 3) menu->Destroy(menu->FindItemByPosition(3));
    for (size_t i = 0; i < list_.size(); ++i) {
        wxString label = tp::engine::CFavoriteList::menu_label(list_.items()[i]);
        // A single '&' would mark a mnemonic, so it is doubled to show it as text; "A&B" becomes
        // "A&&B".
        label.Replace("&", "&&");
        // Item i gets the id of the i-th name of the range, which OnGoto turns back into i.
        menu->Append(command_id(kFavRange.name(static_cast<int>(i))), label);
    }
}

void CFavorites::RebuildMenus() const {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<wxFrame*>(window)) RebuildMenu(frame->GetMenuBar());
    }
}

void CFavorites::OnGoto(wxCommandEvent& event) {
    const auto index = tp::engine::range_index(tp::app::command_ids(), kFavRange, event.GetId());
    CPaneHost* host = CPaneHost::Active();
    // Does nothing for an id outside the range, an index past the end of a list that has since
    // become shorter, or when there is no active pane.
    if (!index || static_cast<size_t>(*index) >= list_.size() || !host) return;
    host->HostOpenFolder(list_.items()[static_cast<size_t>(*index)].folder);
}

void CFavorites::OnAdd(wxCommandEvent&) {
    if (!list_.can_add()) return;
    CPaneHost* host = CPaneHost::Active();
    std::vector<wxString> choices;
    if (host) {
        // The active pane comes first, so the dialog starts with its folder. A pane with an empty
        // folder adds no choice.
        for (bool active : {true, false}) {
            if (!host->HostPaneFolder(active).empty()) choices.push_back(host->HostPaneFolder(active));
        }
    }
    CFavEditDialog dialog(host ? host->HostWindow() : wxTheApp->GetTopWindow(),
                          {choices.empty() ? wxString() : choices.front(), wxString()}, choices);
    if (dialog.ShowModal() == wxID_OK) Add(dialog.GetFavorite());
}

void CFavorites::OnEdit(wxCommandEvent&) {
    CPaneHost* host = CPaneHost::Active();
    wxWindow* parent = host ? host->HostWindow() : wxTheApp->GetTopWindow();
    CFavoriteDialog dialog(parent, list_);
    const int result = dialog.ShowModal();
    // OK and Apply both store the edited list; only Apply goes on to open the chosen entry.
    if (result != wxID_OK && result != wxID_APPLY) return;
    SetList(dialog.GetList());
    const long chosen = dialog.GetChosen();
    // The bound is checked against list_ after SetList, so `chosen` is measured against the edited
    // list.
    if (result == wxID_APPLY && chosen >= 0 && static_cast<size_t>(chosen) < list_.size()) {
        // The command is queued, not handled at once, so it is processed after this handler
        // returns and goes through the top window's handler chain.
        if (wxWindow* top = wxTheApp->GetTopWindow())
            wxQueueEvent(top->GetEventHandler(),
                         new wxCommandEvent(wxEVT_MENU, command_id(kFavRange.name(static_cast<int>(chosen)))));
    }
}

void CFavorites::OnUpdateAdd(wxUpdateUIEvent& event) { event.Enable(list_.can_add()); }

void CFavorites::OnUpdateEdit(wxUpdateUIEvent& event) { event.Enable(!list_.empty()); }
