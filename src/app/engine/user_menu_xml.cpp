/*
 * Converts a UserMenu to and from its two stored forms: the XML tree of wxUserMenuXml and the
 * "|"-joined list of the settings store. The four item fields are reached by index 0..3 through
 * field(). That order is the same as kFields and as the parts of a store element, so the attribute
 * names, the XML loops and the store loops all depend on it.
 */
#include "app/engine/user_menu_xml.h"

#include <wx/arrstr.h>

#include <climits>

namespace tp::engine {

namespace {

const char* const kFields[] = {"name", "file", "folder", "parm"};

// `i` must lie in 0..3, in the order of kFields.
wxString& field(UserMenuItem& item, int i) {
    wxString* fields[] = {&item.name, &item.file, &item.folder, &item.parm};
    return *fields[i];
}

// The const overload reuses the mutable one and hands the result back as const, so nothing is
// written through it.
const wxString& field(const UserMenuItem& item, int i) { return field(const_cast<UserMenuItem&>(item), i); }

// Only plain decimal digits pass. ToLong alone would accept "+3", but the digit loop rejects the
// '+'. On failure `out` is left as it was, so menu() keeps its selection 0.
bool parse_index(const wxString& text, int& out) {
    long value;
    if (text.empty() || !text.ToLong(&value) || value < 0 || value > INT_MAX) return false;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = static_cast<int>(value);
    return true;
}

} // namespace

UserMenu wxUserMenuXml::menu() const {
    UserMenu menu;
    const wxXmlNode* root = GetRoot();
    if (!root) return menu;
    parse_index(root->GetAttribute("selection"), menu.selection);
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "menu") continue;
        UserMenuItem item;
        for (int i = 0; i < 4; ++i) field(item, i) = child->GetAttribute(kFields[i]);
        menu.items.push_back(item);
    }
    return menu;
}

void wxUserMenuXml::set_menu(const UserMenu& menu, bool with_version) {
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "usermenu");
    if (with_version) root->AddAttribute("version", "1.0");
    // The selection is written even when it is 0.
    root->AddAttribute("selection", wxString::Format("%d", menu.selection));
    for (const UserMenuItem& item : menu.items) {
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "menu");
        for (int i = 0; i < 4; ++i) {
            // An empty field is left out, and menu() reads a missing attribute as an empty string,
            // so the item comes back unchanged.
            if (!field(item, i).empty()) node->AddAttribute(kFields[i], field(item, i));
        }
        root->AddChild(node);
    }
    SetRoot(root);
}

bool wxUserMenuXml::has_numeric_selection() const {
    int ignored;
    return GetRoot() && parse_index(GetRoot()->GetAttribute("selection"), ignored);
}

UserMenu read_store_menu(CSettingsStore& store) {
    UserMenu menu;
    std::vector<wxString> list;
    store.read_list("/Usermenu", list);
    store.read("/Usermenu/Index", menu.selection);
    for (const wxString& element : list) {
        const wxArrayString parts = wxSplit(element, '|', 0);
        UserMenuItem item;
        // Missing parts leave their fields empty, and parts past the fourth are dropped. For
        // example, "a|b" gives name "a", file "b" and an empty folder and parm.
        for (int i = 0; i < 4 && i < static_cast<int>(parts.size()); ++i) field(item, i) = parts[i];
        menu.items.push_back(item);
    }
    return menu;
}

void write_store_menu(CSettingsStore& store, const UserMenu& menu, bool write_index) {
    std::vector<wxString> list;
    for (const UserMenuItem& item : menu.items) list.push_back(item.name + "|" + item.file + "|" + item.folder + "|" + item.parm);
    store.write_list("/Usermenu", list);
    if (write_index) store.write("/Usermenu/Index", menu.selection);
}

} // namespace tp::engine
