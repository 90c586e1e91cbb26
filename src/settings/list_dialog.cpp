#include "settings/list_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "settings/list_panel.h"

CListDialog::CListDialog(wxWindow* parent, const wxString& title, const char* panel,
                         const wxString& apply_label, const wxString& art)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    if (const wxIcon icon = wxArtProvider::GetIcon(art, wxART_FRAME_ICON); icon.IsOk()) SetIcon(icon);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = dynamic_cast<CListPanel*>(wxXmlResource::Get()->LoadPanel(this, panel));
    if (panel_) sizer->Add(panel_, 1, wxEXPAND | wxALL, FromDIP(8));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* apply = new wxButton(this, wxID_APPLY, apply_label);
    buttons->Add(apply);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK), 0, wxLEFT, FromDIP(6));
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxLEFT, FromDIP(6));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    apply->SetDefault();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_APPLY); }, wxID_APPLY);
    // The affirmative action needs a row; Enter or a double click on a row takes it at once.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(panel_ && panel_->GetSelection() >= 0); },
        wxID_APPLY);
    if (panel_)
        panel_->SetActivate([this](long) {
            if (IsModal()) EndModal(wxID_APPLY);
        });
    // The list has the keyboard when the dialog opens: the arrows pick a row, Enter takes it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        CallAfter([this] {
            if (panel_ && panel_->List()) panel_->List()->SetFocus();
        });
    });
    CentreOnParent();
}
