// CFontPanel: one row of the Fonts page (panel "panel_font"): the choice of Default, System,
// Small or Custom (those the row offers, each stored as its place in "Default|System|Small|
// Custom"), the font button, which picks a font and selects Custom, and a sample in the font.
#pragma once

#include <wx/panel.h>

#include "settings/engine/setup_values.h"

class CFontPanel : public wxPanel {
  public:
    CFontPanel() = default; // made by the resources; Setup() follows
    // Row `row` of font_rows(), opened on the font `current`.
    void Setup(size_t row, const wxString& current, const tp::engine::BuiltinFonts& builtin, bool translated);
    // The description of the font the row's choice gives.
    wxString Font() const;
    tp::engine::FontChoice Choice() const;

  private:
    void ShowSample();
    void OnBrowse(wxCommandEvent&);

    size_t row_ = 0;
    wxString custom_;
    tp::engine::BuiltinFonts builtin_;
    tp::engine::SystemFonts system_;
    bool translated_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFontPanel);
};

// The desktop's fonts behind "System".
tp::engine::SystemFonts system_fonts();
