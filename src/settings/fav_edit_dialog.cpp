/*
 * Builds the dialog that edits one favourite. It loads the panel from the resources, fills the
 * folder combo box with the given folders and the initial entry, and wires a browse button and a
 * special-folder button that only overwrite the folder text. GetFavorite reads both fields trimmed
 * at both ends. OnOk uses it to refuse an empty folder or a character the favourites list rejects
 * before ending with wxID_OK. Controls missing from the resources leave folder_ or alias_ null,
 * and each use checks them.
 */
#include "settings/fav_edit_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "panes/special_folder_menu.h"

CFavEditDialog::CFavEditDialog(wxWindow* parent, const tp::engine::Favorite& initial, const std::vector<wxString>& folders)
    : wxDialog(parent, wxID_ANY, tp::engine::catalogue_text(tp::engine::kMsgAddToFavorites), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // If the panel does not load, the dialog still gets OK and Cancel, but both pointers stay
    // null, so GetFavorite returns an empty folder and OnOk keeps the dialog open.
    if (wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_favedit")) {
        sizer->Add(panel, 1, wxEXPAND | wxALL, FromDIP(8));
        folder_ = tp::app::find_control<wxComboBox>(panel, "combobox");
        alias_ = tp::app::find_control<wxTextCtrl>(panel, "edit");
    }
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    if (folder_) {
        for (const wxString& f : folders) folder_->Append(f);
        // Items are appended first, then the text is set, so the initial folder shows even when it
        // is not among the listed folders.
        folder_->SetValue(initial.folder);
    }
    if (alias_) alias_->SetValue(initial.alias);
    // This handler does not skip the event, so the dialog ends with wxID_OK only through OnOk's
    // EndModal.
    Bind(wxEVT_BUTTON, &CFavEditDialog::OnOk, this, wxID_OK);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            wxDirDialog dialog(this, wxDirSelectorPromptStr, folder_ ? folder_->GetValue() : wxString());
            if (dialog.ShowModal() == wxID_OK && folder_) folder_->SetValue(dialog.GetPath());
        },
        tp::app::command_id("browse"));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            // The clicked button is passed to the special-folder menu; no choice or a missing
            // combo box leaves the text as it was.
            if (auto folder = choose_special_folder(static_cast<wxWindow*>(e.GetEventObject())); folder && folder_)
                folder_->SetValue(*folder);
        },
        tp::app::command_id("button"));
    CentreOnParent();
}

tp::engine::Favorite CFavEditDialog::GetFavorite() const {
    tp::engine::Favorite f;
    if (folder_) f.folder = folder_->GetValue().Strip(wxString::both);
    if (alias_) f.alias = alias_->GetValue().Strip(wxString::both);
    return f;
}

void CFavEditDialog::OnOk(wxCommandEvent&) {
    const tp::engine::Favorite f = GetFavorite();
    // A blank folder (GetFavorite trims, so "  " counts) only moves the focus back to the combo
    // box and shows no message.
    if (f.folder.empty()) {
        if (folder_) folder_->SetFocus();
        return;
    }
    if (const wxString bad = tp::engine::CFavoriteList::invalid_character(f); !bad.empty()) {
        // Only the first character of the string invalid_character returns goes into the message.
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgBadCharacter), bad[0]), tp::engine::kAppName,
                     wxOK | wxICON_ERROR, this);
        return;
    }
    EndModal(wxID_OK);
}
