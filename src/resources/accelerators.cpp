/*
 * Turns the engine's command tables into the toolkit's forms. to_accelerator_table copies entries
 * in table order, stock_accelerator asks the program's own table before the toolkit's, and
 * show_keys_in_menu walks a menu and its submenus, rewriting each label's key text from the table.
 */
#include "resources/accelerators.h"

#include <wx/stockitem.h>

#include <algorithm>

#include "resources/xrc.h"

namespace tp::app {

wxAcceleratorTable to_accelerator_table(const std::vector<engine::AccelEntry>& table) {
    std::vector<wxAcceleratorEntry> entries;
    // Reserving up front keeps all entries in one contiguous array, which the table constructor
    // takes as a count and a pointer.
    entries.reserve(table.size());
    for (const engine::AccelEntry& e : table) entries.emplace_back(e.flags, e.key, e.command);
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

std::optional<engine::AccelEntry> stock_accelerator(int command) {
    // The program's own entry takes precedence, so a command it binds never falls through to the
    // toolkit's stock key.
    if (auto own = engine::stock_accelerator(command_ids(), command)) return own;
    wxAcceleratorEntry stock = wxGetStockAccelerator(command);
    // IsOk() is false when the toolkit has no stock key for this identifier.
    if (!stock.IsOk()) return std::nullopt;
    return engine::AccelEntry{stock.GetFlags(), stock.GetKeyCode(), command};
}

void show_keys_in_menu(wxMenu* menu, const std::vector<engine::AccelEntry>& table) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            show_keys_in_menu(item->GetSubMenu(), table);
            continue;
        }
        if (item->IsSeparator()) continue;
        // find_if returns the first match, so a command bound to several keys shows its earliest
        // entry.
        auto entry = std::find_if(table.begin(), table.end(),
                                  [item](const engine::AccelEntry& e) { return e.command == item->GetId(); });
        if (entry == table.end()) continue;
        // The menu draws the key itself (in the desktop's words); it needs the toolkit's own,
        // untranslated key string to understand it.
        const wxString keys = wxAcceleratorEntry(entry->flags, entry->key).ToRawString();
        // BeforeFirst('\t') returns the whole label when there is no tab and drops any earlier key
        // text otherwise, so calling this again replaces the key instead of appending a second
        // one.
        item->SetItemLabel(item->GetItemLabel().BeforeFirst('\t') + "\t" + keys);
    }
}

} // namespace tp::app
