/*
 * Shows and edits the self-extractor settings in a dialog built from a resource panel. The
 * constructor copies the settings and both histories into the controls and wires the browse and
 * drop-down buttons. On OK, wxDialog calls Validate and then TransferDataFromWindow. That writes
 * the controls back into the settings and passes the chosen intro and icon files to remember_entry
 * with their histories. The dialog only points at the settings and histories it was given.
 */
#include "archive/zip_exe_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "resources/xrc.h"
#include "archive/engine/compress_memory.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"

namespace tp::archive {

using app::find_control;
using engine::catalogue_text;
using engine::library_text;
using namespace engine::messages;

CZipExeDialog::CZipExeDialog(wxWindow* parent, SfxSettings* settings, std::vector<std::string>* intro_history,
                             std::vector<std::string>* icon_history)
    : wxDialog(parent, wxID_ANY, "FreeExtractor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      settings_(settings), intro_history_(intro_history), icon_history_(icon_history) {
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_zipexe");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND | wxALL, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    // The dialog is fitted to the panel plus the standard OK and Cancel row, each with a 6 pixel
    // border.
    SetSizerAndFit(sizer);

    title_ = find_control<wxTextCtrl>(panel, "edit0");
    folder_ = find_control<wxTextCtrl>(panel, "edit1");
    website_ = find_control<wxTextCtrl>(panel, "edit2");
    intro_ = find_control<wxComboBox>(panel, "combo0");
    icon_ = find_control<wxComboBox>(panel, "combo1");
    // ChangeValue fills the fields without sending text-change events.
    title_->ChangeValue(wxString::FromUTF8(settings_->title));
    folder_->ChangeValue(wxString::FromUTF8(settings_->default_folder));
    website_->ChangeValue(wxString::FromUTF8(settings_->website));
    for (const std::string& f : *intro_history_)
        intro_->Append(wxString::FromUTF8(f));
    for (const std::string& f : *icon_history_)
        icon_->Append(wxString::FromUTF8(f));
    // The current files are set after the history is appended, so each box shows the setting while
    // its list offers the earlier choices.
    intro_->SetValue(wxString::FromUTF8(settings_->intro_file));
    icon_->SetValue(wxString::FromUTF8(settings_->icon_file));

    // Both browse filters end with an all-files choice, so a file of any extension can still be
    // picked.
    const wxString all = library_text(kLibMsgAllFilesFilter) + "|*";
    find_control<wxButton>(panel, "browse0")->Bind(wxEVT_BUTTON, [this, all](wxCommandEvent&) {
        pick_file(intro_, catalogue_text(kMsgTextFilesFilter) + " (*.txt)|*.txt|" + all);
    });
    find_control<wxButton>(panel, "browse1")->Bind(wxEVT_BUTTON, [this, all](wxCommandEvent&) {
        pick_file(icon_, wxString::Format(library_text(kLibMsgFilesFilter), "ico") + " (*.ico)|*.ico|" + all);
    });
    // These buttons only open the combo box's own list of earlier files.
    find_control<wxButton>(panel, "button0")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        intro_->Popup();
    });
    find_control<wxButton>(panel, "button1")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { icon_->Popup(); });
    title_->SetFocus();
}

void CZipExeDialog::pick_file(wxComboBox* box, const wxString& filter) {
    wxFileDialog dlg(this, library_text(kLibMsgSelectFile), wxEmptyString, wxEmptyString, filter,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The file dialog starts at the current entry when there is one, and cancelling leaves the box
    // unchanged.
    if (!box->GetValue().empty()) dlg.SetPath(box->GetValue());
    if (dlg.ShowModal() == wxID_OK) box->SetValue(dlg.GetPath());
}

bool CZipExeDialog::Validate() {
    // A title is the only required field; any non-empty text passes, even spaces.
    if (!title_->GetValue().empty()) return true;
    wxMessageBox(catalogue_text(kMsgPleaseEnterText), engine::kAppName, wxOK | wxICON_ERROR, this);
    title_->SetFocus();
    return false;
}

bool CZipExeDialog::TransferDataFromWindow() {
    settings_->title = title_->GetValue().utf8_string();
    settings_->default_folder = folder_->GetValue().utf8_string();
    settings_->website = website_->GetValue().utf8_string();
    settings_->intro_file = intro_->GetValue().utf8_string();
    settings_->icon_file = icon_->GetValue().utf8_string();
    remember_entry(intro_history_, settings_->intro_file);
    remember_entry(icon_history_, settings_->icon_file);
    // Answering true lets the dialog close with the new values.
    return true;
}

} // namespace tp::archive
