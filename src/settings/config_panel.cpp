/*
 * Implements the behaviour every page shares: its title, buttons that ask the dialog for another
 * page, buttons that fill a text field from a folder or file dialog, and free helpers that read
 * and write named controls. Each helper looks up its control by name. When the control is absent
 * it does nothing or returns a neutral value (false, 0 or an empty string), so a resource without
 * that control does not fail.
 */
#include "settings/config_panel.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "resources/xrc.h"

using tp::app::find_control;

wxString CConfigPanel::Title() const {
    // find_control needs a non-const window, hence the cast; a page without a "title" text falls
    // back to its window name.
    auto* title = find_control<wxStaticText>(const_cast<CConfigPanel*>(this), "title");
    return title ? title->GetLabel() : GetName();
}

void CConfigPanel::BindPageButton(const char* button, const char* page) {
    if (auto* b = find_control<wxButton>(this, button))
        b->Bind(wxEVT_BUTTON, [this, target = wxString(page)](wxCommandEvent&) { SelectPage(target); });
}

void CConfigPanel::BindFolderPicker(const char* browse, const char* edit) {
    if (auto* b = find_control<wxButton>(this, browse))
        b->Bind(wxEVT_BUTTON, [this, name = wxString(edit)](wxCommandEvent&) {
            // The field is found again on each click, so the handler keeps only its name, never a
            // pointer.
            auto* field = find_control<wxTextCtrl>(this, name);
            if (!field) return;
            wxDirDialog dialog(this, wxDirSelectorPromptStr, field->GetValue(), wxDD_DEFAULT_STYLE);
            if (dialog.ShowModal() == wxID_OK) field->SetValue(dialog.GetPath());
        });
}

void CConfigPanel::BindFilePicker(const char* browse, const char* edit) {
    if (auto* b = find_control<wxButton>(this, browse))
        b->Bind(wxEVT_BUTTON, [this, name = wxString(edit)](wxCommandEvent&) {
            auto* field = find_control<wxTextCtrl>(this, name);
            if (!field) return;
            wxFileName current(field->GetValue());
            // The dialog opens in the folder of the field's current value, with that file name
            // already filled in.
            wxFileDialog dialog(this, wxFileSelectorPromptStr, current.GetPath(), current.GetFullName(),
                                wxFileSelectorDefaultWildcardStr, wxFD_OPEN);
            if (dialog.ShowModal() == wxID_OK) field->SetValue(dialog.GetPath());
        });
}

void set_checked(wxWindow* page, const char* name, unsigned item, bool checked) {
    // An item index past the list's end is ignored rather than passed to Check.
    if (auto* list = find_control<wxCheckListBox>(page, name); list && item < list->GetCount()) list->Check(item, checked);
}

bool is_checked(wxWindow* page, const char* name, unsigned item) {
    auto* list = find_control<wxCheckListBox>(page, name);
    // Reads false for a missing list or an out-of-range item, so Store writes false for options
    // whose item is absent.
    return list && item < list->GetCount() && list->IsChecked(item);
}

void set_choice(wxWindow* page, const char* name, int index) {
    auto* choice = find_control<wxChoice>(page, name);
    if (!choice || choice->GetCount() == 0) return;
    const int last = static_cast<int>(choice->GetCount()) - 1;
    // Clamps into the entries. With three entries, 7 selects 2 and -1 selects 0.
    choice->SetSelection(index < 0 ? 0 : index > last ? last : index);
}

int get_choice(wxWindow* page, const char* name) {
    auto* choice = find_control<wxChoice>(page, name);
    const int index = choice ? choice->GetSelection() : wxNOT_FOUND;
    // Both a missing control and no selection read as 0, the first entry.
    return index == wxNOT_FOUND ? 0 : index;
}

void set_text(wxWindow* page, const char* name, const wxString& text) {
    // ChangeValue sets the text without emitting a text-changed event, unlike SetValue.
    if (auto* field = find_control<wxTextCtrl>(page, name)) field->ChangeValue(text);
}

wxString get_text(wxWindow* page, const char* name) {
    auto* field = find_control<wxTextCtrl>(page, name);
    return field ? field->GetValue() : wxString();
}
