// The special-folder menu ("popup_drive") as a chooser: used by the favourites' "ID_MENU" button
// and the "Add to Favorites" dialog.
#pragma once

#include <wx/window.h>

#include <optional>

// Pops the special folders up under `button`; the folder chosen, or nothing. Entries whose folder
// does not exist are disabled.
std::optional<wxString> choose_special_folder(wxWindow* button);
