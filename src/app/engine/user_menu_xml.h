// The user menu's data: items (name, file, work folder, parameters), the menu with its selected
// item, its XML form "usermenu.xml" (wxUserMenuXml) and its form in the settings store.
//
// usermenu.xml: a root element "usermenu" with the attributes "version" ("1.0") and "selection"
// (the selected item's index), holding one element "menu" per item in list order with the
// attributes "name", "file", "folder" and "parm"; an empty attribute is left out. Only element
// children named "menu" are items; other nodes are skipped.
//
// In the settings store the global menu is the list "Usermenu" (list form without separator), one
// element per item with its four fields joined by "|", and the integer "Usermenu/Index" (the
// selection). A field that holds "|" cannot be stored there: it comes back split, the fields
// after it shifted.
#pragma once

#include <wx/string.h>
#include <wx/xml/xml.h>

#include <vector>

#include "engine/settings_store.h"

namespace tp::engine {

struct UserMenuItem {
    wxString name;   // the title shown
    wxString file;   // a program, a document or another usermenu.xml
    wxString folder; // the work folder
    wxString parm;   // the parameters
    bool operator==(const UserMenuItem&) const = default;
    // The text a menu shows for the item: its name, or its file when the name is empty.
    wxString title() const { return name.empty() ? file : name; }
};

struct UserMenu {
    std::vector<UserMenuItem> items;
    int selection = 0;
    bool operator==(const UserMenu&) const = default;
};

class wxUserMenuXml : public wxXmlDocument {
  public:
    // The menu the document holds (empty without a root). A "selection" that is not a decimal
    // number gives 0.
    UserMenu menu() const;
    // Replaces the root by `menu`; the "version" attribute only when `with_version`.
    void set_menu(const UserMenu& menu, bool with_version = true);
    // The root's "selection" is a decimal number (the store keeps the index only then).
    bool has_numeric_selection() const;
};

// The global menu as the settings store keeps it: the list first, then the index.
UserMenu read_store_menu(CSettingsStore& store);
// Writes the list and, when `write_index`, the index after it (the list form replaces its whole
// group, index included).
void write_store_menu(CSettingsStore& store, const UserMenu& menu, bool write_index = true);

} // namespace tp::engine
