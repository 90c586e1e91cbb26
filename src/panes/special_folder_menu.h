// The special-folder menu ("popup_drive"): the folders behind its entries, the menu itself, and the
// menu as a chooser (the favourites' "ID_MENU" button and the "Add to Favorites" dialog).
// User-interface thread only.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/special_folders.h"

// The folders of the special-folder menu as they are now (from the options and the store of the
// application's context; the defaults without one).
std::array<std::string, tp::engine::kSpecialFolders> special_folders();

// The special-folder menu without the entries that mean nothing on this desktop (no folder stands
// for them: Network, CD Burner, Quick Launch, ...): they are left out, not disabled. Null when the
// resources lack it.
std::unique_ptr<wxMenu> load_folder_menu();

// Pops the special folders up under `button`; the folder chosen, or nothing. Entries whose folder
// does not exist are disabled.
std::optional<wxString> choose_special_folder(wxWindow* button);
