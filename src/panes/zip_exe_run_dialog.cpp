/*
 * Fills the dialog's loaded panel with the file name and icon, and maps the radio box's selection
 * to the choice in both directions.
 */
#include "panes/zip_exe_run_dialog.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/xrc.h"
#include "engine/app_info.h"

CZipExeRunDialog::CZipExeRunDialog(wxWindow* parent, const wxString& file_name, const wxBitmap& icon)
    : CPanelDialog(parent, tp::engine::kAppName, "panel_zipexerun") {
    if (auto* text = tp::app::find_control<wxStaticText>(GetPanel(), "text"))
        text->SetLabel(file_name + "\n" + _(" appears to be a self-extracting archive."));
    if (auto* bitmap = tp::app::find_control<wxStaticBitmap>(GetPanel(), "icon"); bitmap && icon.IsOk())
        bitmap->SetBitmap(icon);
    if (GetSizer()) GetSizer()->Fit(this);
}

CZipExeRunDialog::Choice CZipExeRunDialog::GetChoice() const {
    auto* radio = tp::app::find_control<wxRadioBox>(GetPanel(), "radio");
    // Index 1 reads as Explore; any other index, or a missing radio box, reads as Open.
    return radio && radio->GetSelection() == 1 ? kExplore : kOpen;
}

void CZipExeRunDialog::SetChoice(Choice c) {
    // The enum value is used as the radio index, so kOpen 0 and kExplore 1 must follow the panel's
    // button order.
    if (auto* radio = tp::app::find_control<wxRadioBox>(GetPanel(), "radio")) radio->SetSelection(c);
}
