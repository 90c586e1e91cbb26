/*
 * Puts a CPingPanel above a Close button, sizes the dialog to fit, and centres it. The Close
 * button, Escape and the title bar all lead to the same handling: stop the panel's ping thread,
 * then end the modal loop or destroy the modeless window.
 */
#include "net/ping_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "engine/catalogue.h"
#include "net/ping_panel.h"

CPingDialog::CPingDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, tp::engine::catalogue_text(tp::engine::kMsgPing), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel_ = new CPingPanel(this);
    top->Add(panel_, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Close")));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    SetEscapeId(wxID_CANCEL);
    // FindWindow also searches child windows, so this finds the panel's start button and makes
    // Enter start a ping.
    if (auto* start = dynamic_cast<wxButton*>(FindWindow(wxID_APPLY))) start->SetDefault();
    Bind(wxEVT_CLOSE_WINDOW, &CPingDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &CPingDialog::OnCancel, this, wxID_CANCEL);
    CentreOnParent();
}

void CPingDialog::OnClose(wxCloseEvent&) {
    // Blocks until the worker has cleared its pointer, so no ping event is posted to the panel
    // after it is gone.
    panel_->StopThread();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}

void CPingDialog::OnCancel(wxCommandEvent&) {
    panel_->StopThread();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}
