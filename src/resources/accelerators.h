// The command tables in the toolkit's forms: accelerator tables for frames and key texts shown
// in menus.
#pragma once

#include <wx/accel.h>
#include <wx/menu.h>

#include <optional>
#include <vector>

#include "engine/command_table.h"

namespace tp::app {

// The entries as the toolkit's accelerator table. The toolkit tries entries in order, so where two
// entries bind the same key the earlier one wins, as the table wants.
wxAcceleratorTable to_accelerator_table(const std::vector<engine::AccelEntry>& table);

// Stock accelerator: the program's own entry for a standard command (and `goto`), else the
// toolkit's stock accelerator of the identifier.
std::optional<engine::AccelEntry> stock_accelerator(int command);

// Shows, after a tab in each item's label, the first key that `table` binds to the item's command
// (items and submenus alike; items without a key are left alone). The key is written in the
// toolkit's own untranslated form, which the desktop's menus understand and draw in their words;
// tool tips and other texts use engine::key_text.
void show_keys_in_menu(wxMenu* menu, const std::vector<engine::AccelEntry>& table);

} // namespace tp::app
