/*
 * Edits one user-menu item in four text fields from panel_useredit: edit0 file, edit1 work folder,
 * edit2 parameters, edit3 title, as both the constructor's values and GetItem show. The
 * constructor fills the fields and binds the buttons: pick0 and pick1 open file and folder
 * dialogs, browse0 and browse2 pop up the placeholder menu through InsertPlaceholder, and browse1
 * offers the special folders. GetItem reads the fields back, giving empty text for a field the
 * resource lacks.
 */
#include "app/user_menu_item_dialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "app/engine/user_menu_context.h"
#include "resources/xrc.h"
#include "engine/catalogue.h"
#include "panes/special_folder_menu.h"

using tp::app::command_id;

CUserItemDialog::CUserItemDialog(wxWindow* parent, const tp::engine::UserMenuItem& item)
    : wxDialog(parent, wxID_ANY, tp::engine::catalogue_text(tp::engine::kMsgEditMenuItem), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_useredit")) {
        sizer->Add(panel, 1, wxEXPAND | wxALL, FromDIP(8));
        // A missing panel or control leaves its field null, and each use checks field(i).
        for (int i = 0; i < 4; ++i) fields_[i] = tp::app::find_control<wxTextCtrl>(panel, wxString::Format("edit%d", i));
    }
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    const wxString values[4] = {item.file, item.folder, item.parm, item.name};
    for (int i = 0; i < 4; ++i) {
        // ChangeValue sets the text without sending a text-change event.
        if (field(i)) field(i)->ChangeValue(values[i]);
    }
    // "..." pickers: the file (user menus or programs) and the work folder.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (!field(0)) return;
            const wxString filter = tp::engine::catalogue_text(tp::engine::kMsgUserMenuFilesFilter) + " (usermenu.xml)|usermenu.xml|" +
                                    tp::engine::catalogue_text(tp::engine::kMsgExecutableFilesFilter) + " (*)|*";
            wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), filter,
                                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            // The dialog opens on the current file when one is set.
            if (!field(0)->GetValue().empty()) dialog.SetPath(field(0)->GetValue());
            if (dialog.ShowModal() == wxID_OK) field(0)->ChangeValue(dialog.GetPath());
        },
        command_id("pick0"));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (!field(1)) return;
            // The picker starts at the folder already typed and accepts only an existing folder.
            wxDirDialog dialog(this, wxDirSelectorPromptStr, field(1)->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
            if (dialog.ShowModal() == wxID_OK) field(1)->ChangeValue(dialog.GetPath());
        },
        command_id("pick1"));
    // ">" menus: the placeholders for the file and the parameters (both are expanded when the
    // item runs), the special folders for the work folder.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { InsertPlaceholder(e, field(0)); }, command_id("browse0"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { InsertPlaceholder(e, field(2)); }, command_id("browse2"));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            // The special-folder menu is anchored to the pressed button; a folder replaces the
            // field's text.
            if (auto folder = choose_special_folder(static_cast<wxWindow*>(e.GetEventObject())); folder && field(1))
                field(1)->ChangeValue(*folder);
        },
        command_id("browse1"));
    // Typing starts in the title.
    if (field(3)) field(3)->SetFocus();
    CentreOnParent();
}

void CUserItemDialog::InsertPlaceholder(wxCommandEvent& event, wxTextCtrl* into) {
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_placeholders"));
    auto* button = static_cast<wxWindow*>(event.GetEventObject());
    // The loaded menu is freed by the unique_ptr on this return as well.
    if (!menu || !into) return;
    // The menu opens just under the button: (0, its height) in button coordinates.
    const int chosen = button->GetPopupMenuSelectionFromUser(*menu, wxPoint(0, button->GetSize().y));
    // The text is inserted at the caret. Only the two placeholder entries act; a dismissed menu
    // inserts nothing.
    if (chosen == command_id("placeholder_folder")) into->WriteText(tp::engine::folder_placeholder());
    else if (chosen == command_id("placeholder_selection")) into->WriteText(tp::engine::selection_placeholder());
}

tp::engine::UserMenuItem CUserItemDialog::GetItem() const {
    auto value = [this](int i) { return field(i) ? field(i)->GetValue() : wxString(); };
    // Fields are read in the order the item's initialiser takes them: title, file, folder,
    // parameters.
    return {value(3), value(0), value(1), value(2)};
}
