/*
 * Moves the Settings page between its controls and the working state. Load fills each choice,
 * check list and the backup folder field from the options and the start-up choice, and Store reads
 * them back with the same mapping. Several yes/no options are shown as two-entry choices, and some
 * of these are inverted, so Load and Store must agree entry by entry. The backup check box enables
 * the folder field and its Browse button.
 */
#include "settings/config_settings_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "resources/xrc.h"

using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig0, wxPanel);

namespace {

// "Auto open in panel" and "Confirmation", item by item.
constexpr bool COptions::*kDevices[] = {&COptions::EnableDevChgCD, &COptions::EnableDevChgUSB,
                                        &COptions::EnableDevChgNetworkMap};
// Each table's order is its check list's item order: item i reads and writes the option at index
// i.
constexpr bool COptions::*kConfirm[] = {&COptions::Confirm_EnableExit, &COptions::Confirm_EnableTray,
                                        &COptions::Confirm_EnableArchive, &COptions::Confirm_EnablePaste,
                                        &COptions::Confirm_EnableDelete};

} // namespace

void CConfig0::Load(SetupState& state) {
    const COptions& o = state.options;
    // The StartupChoice value is used directly as the entry index, so the choice's entries must
    // follow the enum's order, Off through Maximized.
    set_choice(this, "combo0", state.startup);
    set_choice(this, "combo2", o.EnableSearchMod);
    // '\' is an ordinary character of a file name here, so the separator stays '/': the choice
    // shows the stored value and is not offered for change.
    set_choice(this, "combo_slash", o.Slash == "\\" ? 1 : 0);
    // Store never reads this choice, so Slash keeps its loaded value.
    if (auto* slash = find_control<wxChoice>(this, "combo_slash")) slash->Disable();
    // Example: EnableFolder_Select true shows entry 1, and Store turns entry 1 back into true.
    set_choice(this, "combo_select", o.EnableFolder_Select ? 1 : 0);
    for (unsigned i = 0; i < std::size(kDevices); ++i) set_checked(this, "check0", i, o.*kDevices[i]);
    for (unsigned i = 0; i < std::size(kConfirm); ++i) set_checked(this, "check1", i, o.*kConfirm[i]);
    set_choice(this, "combo_utc", o.EnableTime_UTC ? 1 : 0);
    // Inverted: true shows entry 0, and Store reads entry 0 as true. The same holds for
    // combo_date.
    set_choice(this, "combo_folder", o.EnableTime_FolderCreate ? 0 : 1);
    set_choice(this, "combo_date", o.EnableTime_TodayYesterday ? 0 : 1);
    set_choice(this, "combo1", o.Context);
    set_choice(this, "combo3", o.ContextCtrl);
    if (auto* backup = find_control<wxCheckBox>(this, "backup")) {
        backup->SetValue(o.BackupUSB_Enable);
        backup->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableBackup(); });
    }
    set_text(this, "edit", o.BackupUSB_Path);
    BindFolderPicker("browse", "edit");
    // Runs after the box has its loaded value, so the folder controls start out matching it.
    EnableBackup();
}

void CConfig0::EnableBackup() {
    auto* backup = find_control<wxCheckBox>(this, "backup");
    const bool on = backup && backup->GetValue();
    // Looked up by command id as plain windows, whatever their type; with no check box both are
    // disabled.
    for (const char* name : {"edit", "browse"})
        if (wxWindow* w = FindWindow(tp::app::command_id(name))) w->Enable(on);
}

void CConfig0::Store(SetupState& state) {
    COptions& o = state.options;
    // This cast relies on the same entry order Load used.
    state.startup = static_cast<StartupChoice>(get_choice(this, "combo0"));
    o.EnableSearchMod = get_choice(this, "combo2");
    o.EnableFolder_Select = get_choice(this, "combo_select") == 1;
    for (unsigned i = 0; i < std::size(kDevices); ++i) o.*kDevices[i] = is_checked(this, "check0", i);
    for (unsigned i = 0; i < std::size(kConfirm); ++i) o.*kConfirm[i] = is_checked(this, "check1", i);
    o.EnableTime_UTC = get_choice(this, "combo_utc") == 1;
    o.EnableTime_FolderCreate = get_choice(this, "combo_folder") == 0;
    o.EnableTime_TodayYesterday = get_choice(this, "combo_date") == 0;
    o.Context = get_choice(this, "combo1");
    o.ContextCtrl = get_choice(this, "combo3");
    // With no check box the option keeps its loaded value, unlike the check lists, which write
    // false.
    if (auto* backup = find_control<wxCheckBox>(this, "backup")) o.BackupUSB_Enable = backup->GetValue();
    o.BackupUSB_Path = get_text(this, "edit");
}
