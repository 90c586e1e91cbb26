/*
 * Builds the special-folder popup menu from the resources and lets a button use it to choose a
 * folder. special_folders reads the current folder settings. load_folder_menu removes the entries
 * whose folder is empty, then tidies the separators and submenus this leaves.
 * choose_special_folder enables only entries whose folder exists, and maps the chosen command id
 * back to its folder.
 */
#include "panes/special_folder_menu.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "engine/app_context.h"
#include "platform/user_folders.h"
#include "resources/xrc.h"

std::array<std::string, tp::engine::kSpecialFolders> special_folders() {
    tp::engine::SpecialFolderSettings s;
    // Without a context or its options, the settings stay default-constructed and special_folders
    // returns the defaults.
    if (tp::engine::has_context() && tp::engine::context().has_options()) {
        s.plugins = tp::engine::context().options().PluginFolder.utf8_string();
        s.downloads = tp::engine::context().options().Folder_Downloads.utf8_string();
        s.data = tp::engine::context().data_folder().utf8_string();
        if (tp::engine::context().store()) s.profile = tp::engine::context().store()->folder();
    }
    return tp::engine::special_folders(s);
}

namespace {

// Drops the separators that leading, trailing or doubled entries left, and submenus left empty.
void tidy(wxMenu* menu) {
    // The walk goes backwards, so destroying an item does not shift positions still to visit. Each
    // submenu is tidied first, so one emptied by tidying is removed too.
    for (size_t i = menu->GetMenuItemCount(); i-- > 0;) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        if (wxMenu* sub = item->GetSubMenu()) {
            tidy(sub);
            if (sub->GetMenuItemCount() == 0) menu->Destroy(item);
        }
    }
    // Starting as if after a separator removes any separators at the top.
    bool after_separator = true; // at the top
    for (size_t i = 0; i < menu->GetMenuItemCount();) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        if (item->IsSeparator() && after_separator) {
            menu->Destroy(item);
            // No step forward after a removal, because the next item has moved into position i.
            continue;
        }
        // For example, [sep, A, sep, sep, B, sep] becomes [A, sep, B, sep] here; the trailing
        // separator is removed below, leaving [A, sep, B].
        after_separator = item->IsSeparator();
        ++i;
    }
    if (const size_t n = menu->GetMenuItemCount(); n > 0 && menu->FindItemByPosition(n - 1)->IsSeparator())
        menu->Destroy(menu->FindItemByPosition(n - 1));
}

} // namespace

std::unique_ptr<wxMenu> load_folder_menu() {
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_drive"));
    if (!menu) return menu;
    const auto folders = special_folders();
    for (int i = 0; i < tp::engine::kSpecialFolders; ++i) {
        // Only entries with no folder at all are removed; entries whose folder merely does not
        // exist stay, and choose_special_folder disables them.
        if (!folders[static_cast<size_t>(i)].empty()) continue;
        wxMenu* owner = nullptr;
        // FindItem also reports the menu holding the item, which may be a submenu, so the item is
        // destroyed from that menu.
        if (wxMenuItem* item = menu->FindItem(tp::app::command_id(tp::engine::kMenuRange.name(i)), &owner);
            item && owner)
            owner->Destroy(item);
    }
    tidy(menu.get());
    return menu;
}

std::optional<wxString> choose_special_folder(wxWindow* button) {
    std::unique_ptr<wxMenu> menu = load_folder_menu();
    if (!menu || !button) return std::nullopt;
    const auto folders = special_folders();
    for (int i = 0; i < tp::engine::kSpecialFolders; ++i) {
        if (wxMenuItem* item = menu->FindItem(tp::app::command_id(tp::engine::kMenuRange.name(i)))) {
            const std::string& folder = folders[static_cast<size_t>(i)];
            // An entry is enabled only for a non-empty path that names an existing folder.
            item->Enable(!folder.empty() && tp::platform::is_folder(folder));
        }
    }
    // The menu opens just below the button's left edge and blocks until the user chooses or
    // dismisses it.
    const int chosen = button->GetPopupMenuSelectionFromUser(*menu, wxPoint(0, button->GetSize().y));
    // range_index maps the command id back to a folder position; dismissing the menu or choosing
    // an id outside the range gives nothing.
    const auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kMenuRange, chosen);
    if (!index) return std::nullopt;
    return wxString::FromUTF8(folders[static_cast<size_t>(*index)]);
}
