// CFileSelectionDialog: the operation dialog. It holds one page (the copy page, the delete page,
// a panel of the small file tools, or a page that another kind of operation brings, such as the
// compress page) above OK and Cancel, and carries the operation's icon.
//
// OK asks the page first: page->Validate(), then page->TransferDataFromWindow(); only when both
// answer true does the dialog end with wxID_OK. A page that keeps the OK button disabled while its
// input cannot be taken finds it as the dialog's wxID_OK child. Cancel ends with wxID_CANCEL.
//
// Plugging in a page: create it with the dialog as its parent, hand it to SetPage() (the dialog
// owns it from then on, as any child), then ShowModal(). The page does its checks in Validate()
// (showing its own messages) and stores what it remembers in TransferDataFromWindow().
// User-interface thread only; created per use.
#pragma once

#include <wx/artprov.h>
#include <wx/dialog.h>

class CFileSelectionDialog : public wxDialog {
  public:
    // `icon`: an art identifier (wxART_COPY, wxART_DELETE, ...) or empty for none.
    CFileSelectionDialog(wxWindow* parent, const wxString& title, const wxArtID& icon = wxART_COPY);

    void SetPage(wxWindow* page);
    wxWindow* GetPage() const { return page_; }

  private:
    void OnOk(wxCommandEvent& event);
    wxWindow* page_ = nullptr;
};
