/*
 * Lays out one replaceable page above the standard OK/Cancel buttons and makes OK depend on that
 * page. SetPage destroys any earlier page, inserts the new one at the top of the sizer, then
 * refits and recentres the dialog.
 */
#include "ops/file_selection_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "panes/dialog_placement.h"

CFileSelectionDialog::CFileSelectionDialog(wxWindow* parent, const wxString& title, const wxArtID& icon)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    if (!icon.empty()) SetIcon(wxArtProvider::GetIcon(icon, wxART_FRAME_ICON));
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL)) top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    // Only OK is bound; Cancel keeps the default wxID_CANCEL handling.
    Bind(wxEVT_BUTTON, &CFileSelectionDialog::OnOk, this, wxID_OK);
}

void CFileSelectionDialog::SetPage(wxWindow* page) {
    if (page_) page_->Destroy();
    page_ = page;
    GetSizer()->Insert(0, page, 1, wxEXPAND | wxALL, 4);
    GetSizer()->SetSizeHints(this);
    Fit();
    tp::panes::centre_over_pane(this);
}

void CFileSelectionDialog::OnOk(wxCommandEvent&) {
    // Returning without EndModal leaves the dialog open after the page refuses; with no page, OK
    // ends at once.
    if (page_ && (!page_->Validate() || !page_->TransferDataFromWindow())) return;
    EndModal(wxID_OK);
}
