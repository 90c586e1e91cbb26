/*
 * Builds the Fonts page in Load and writes it back in Store. Each row loads a "panel_font"
 * resource into a CFontPanel and sits beside its translated label in a two-column grid. A row
 * whose resource fails to load leaves a null slot, and Store skips it.
 */
#include "settings/config_font_page.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "settings/font_panel.h"

using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig_Font, wxPanel);

void CConfig_Font::Load(SetupState& state) {
    auto* sizer = new wxFlexGridSizer(2, FromDIP(wxSize(8, 4)));
    sizer->AddGrowableCol(1);
    for (size_t r = 0; r < rows_.size(); ++r) {
        const FontRow& def = font_rows()[r];
        auto* row = new CFontPanel;
        if (!wxXmlResource::Get()->LoadPanel(row, this, "panel_font")) {
            delete row;
            continue;
        }
        // Example: "&Simple text" becomes "simple text", then "simple", so the row is named
        // "font_simple"; "&Panel" gives "font_panel".
        row->SetName(wxString("font_") + wxString(def.label).AfterFirst('&').Lower().BeforeFirst(' '));
        row->Setup(r, state.options.*def.font, state.options.builtin_fonts(), state.translated);
        sizer->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(def.label)), 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 1, wxEXPAND);
        rows_[r] = row;
    }
    GetSizer()->Add(sizer, 0, wxEXPAND | wxALL, FromDIP(3));
}

void CConfig_Font::Store(SetupState& state) {
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r]) state.options.*font_rows()[r].font = rows_[r]->Font();
}
