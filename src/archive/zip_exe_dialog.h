// CZipExeDialog: the self-extractor settings ("FreeExtractor", resource panel `panel_zipexe`):
// title, intro file, website, default folder and icon file. OK with an empty title is refused
// with "Please enter a text"; on OK the settings and the two file histories are stored back.
// User-interface thread only.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "archive/engine/sfx_builder.h"

class wxComboBox;
class wxTextCtrl;

namespace tp::archive {

class CZipExeDialog : public wxDialog {
  public:
    // `settings` and the histories (newest first) must outlive the dialog.
    CZipExeDialog(wxWindow* parent, SfxSettings* settings, std::vector<std::string>* intro_history,
                  std::vector<std::string>* icon_history);

    bool Validate() override;
    bool TransferDataFromWindow() override;

  private:
    void pick_file(wxComboBox* box, const wxString& filter);

    SfxSettings* settings_;
    std::vector<std::string>* intro_history_;
    std::vector<std::string>* icon_history_;
    wxTextCtrl* title_ = nullptr;
    wxTextCtrl* website_ = nullptr;
    wxTextCtrl* folder_ = nullptr;
    wxComboBox* intro_ = nullptr;
    wxComboBox* icon_ = nullptr;
};

} // namespace tp::archive
