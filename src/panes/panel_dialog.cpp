/*
 * Builds a resizable dialog from a named resource panel, with standard buttons below it, fitted to
 * its contents and centred over the pane.
 */
#include "panes/panel_dialog.h"

#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "panes/dialog_placement.h"

CPanelDialog::CPanelDialog(wxWindow* parent, const wxString& title, const wxString& panel_name,
                           bool with_cancel)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = wxXmlResource::Get()->LoadPanel(this, panel_name);
    // If the panel fails to load, panel_ stays null and only the buttons go in; the derived
    // dialogs shown check GetPanel before use.
    if (panel_) sizer->Add(panel_, 1, wxEXPAND);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(with_cancel ? wxOK | wxCANCEL : wxOK))
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 6);
    // The dialog is fitted before centring, so the placement uses its final size.
    SetSizerAndFit(sizer);
    tp::panes::centre_over_pane(this);
}
