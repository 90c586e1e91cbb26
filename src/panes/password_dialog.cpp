/*
 * Implements the password prompt and the helper that switches a text control's masking. The
 * constructor hides the confirmation controls unless confirmation is asked for, and wires the
 * show-password check box to both edits. OK passes through OnOK, which lets the dialog close only
 * when a confirmed password matches.
 */
#include "panes/password_dialog.h"

#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "resources/xrc.h"
#include "engine/catalogue.h"

namespace tp::app {

void show_password(wxTextCtrl* text, bool show) {
    // wxTextCtrl fixes its masking when it is created; GTK's entry can switch it at any time.
    GtkWidget* w = text ? text->GetConnectWidget() : nullptr;
    // Only a GtkEntry is switched; a null control or any other native widget keeps its masking.
    if (w && GTK_IS_ENTRY(w)) gtk_entry_set_visibility(GTK_ENTRY(w), show);
}

} // namespace tp::app

CPasswordDialog::CPasswordDialog(wxWindow* parent, const wxString& title, bool confirm)
    : CPanelDialog(parent, title, "panel_password"), confirm_(confirm) {
    wxPanel* panel = GetPanel();
    if (!panel) return;
    edit0_ = tp::app::find_control<wxTextCtrl>(panel, "edit0");
    edit1_ = tp::app::find_control<wxTextCtrl>(panel, "edit1");
    // The labels are found by command id and shown only when confirming; a missing label is
    // skipped.
    for (const char* name : {"static0", "static1"})
        if (wxWindow* w = panel->FindWindow(tp::app::command_id(name))) w->Show(confirm);
    if (edit1_) edit1_->Show(confirm);
    if (auto* check = tp::app::find_control<wxCheckBox>(panel, "password_check")) {
        // Switches both edits together; a null edit1_ is passed through, and show_password ignores
        // it.
        check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            tp::app::show_password(edit0_, e.IsChecked());
            tp::app::show_password(edit1_, e.IsChecked());
        });
    }
    // OnOK sees the OK button first; the dialog ends only when OnOK skips the event.
    Bind(wxEVT_BUTTON, &CPasswordDialog::OnOK, this, wxID_OK);
    panel->Layout();
    // Fitting after the confirmation controls are hidden lets the dialog shrink to what is shown.
    Fit();
    if (edit0_) edit0_->SetFocus();
}

void CPasswordDialog::SetPassword(const wxString& password) {
    // ChangeValue sends no text-changed event. Both edits get the same value, so a confirming
    // dialog starts with matching texts.
    if (edit0_) edit0_->ChangeValue(password);
    if (edit1_) edit1_->ChangeValue(password);
    if (edit0_) edit0_->SelectAll();
}

wxString CPasswordDialog::GetPassword() const { return edit0_ ? edit0_->GetValue() : wxString(); }

void CPasswordDialog::OnOK(wxCommandEvent& event) {
    // A mismatch shows an error and returns without skipping the event, so the dialog stays open.
    if (confirm_ && edit0_ && edit1_ && edit0_->GetValue() != edit1_->GetValue()) {
        wxMessageBox(tp::engine::catalogue_text(tp::engine::kMsgDifferentPasswords), GetTitle(), wxOK | wxICON_ERROR, this);
        return;
    }
    // Skipping lets the default OK handling close the dialog.
    event.Skip();
}
