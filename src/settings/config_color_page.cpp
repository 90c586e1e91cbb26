/*
 * Builds the Colors page's rows at Load time and reads them back in Store. Load creates the pane
 * row with its sample, the four viewer rows and the key bar row, each in a two-column grid beside
 * its label. A row whose resource fails to load is deleted and its pointer left null, so Store
 * skips it.
 */
#include "settings/config_color_page.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "settings/color_panel.h"

using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig_Color, wxPanel);

namespace {

ViewerColours COptions::*const kViewers[] = {&COptions::viewer, &COptions::editor, &COptions::hex, &COptions::database};
const char* const kViewerLabels[] = {"&Quickview", "&Simple text", "&Hex", "&Database"};

} // namespace

void CConfig_Color::Load(SetupState& state) {
    const COptions& o = state.options;
    // A fresh record built from the same fonts supplies the default colours used as each viewer's
    // Classic scheme.
    const COptions fresh(o.builtin_fonts()); // the rows' Classic colours are a fresh record's
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 4)));
    grid->AddGrowableCol(1);
    auto add_row = [&](const char* label, CColorPanel* row, const wxString& name) {
        if (!row->Create(this)) {
            delete row;
            // The row is deleted here, so the caller must null or drop its pointer.
            return false;
        }
        row->SetName(name);
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row, 1, wxEXPAND);
        return true;
    };
    panes_ = new CColorPanel_Panel;
    if (add_row("&Panel", panes_, "color_panel")) {
        panes_->SetupPanes(o.color_scheme, o.custom_scheme);
        grid->AddSpacer(0);
        // SetupPanes created the sample as a child of this page. A spacer fills the label column,
        // so the sample lines up under the row.
        if (wxWindow* sample = FindWindow("sample")) grid->Add(sample, 1, wxEXPAND | wxBOTTOM, FromDIP(6));
    } else {
        panes_ = nullptr;
    }
    for (size_t i = 0; i < viewers_.size(); ++i) {
        auto* row = new CColorPanel;
        // Rows are named color_1 to color_4. A failed row leaves viewers_[i] null.
        if (!add_row(kViewerLabels[i], row, wxString::Format("color_%zu", i + 1))) continue;
        // Quickview and Hex start as the Classic pane's Normal colours.
        ColourSet classic = (fresh.*kViewers[i]).colours;
        // Zeroing back1 keeps the Classic set to text and one background, like the viewer's custom
        // set.
        classic.back1 = 0;
        row->SetupViewer(o.*kViewers[i], classic);
        viewers_[i] = row;
    }
    keybar_ = new CColorPanel_Keybar;
    if (add_row("&Keybar", keybar_, "color_keybar")) keybar_->SetupKeybar(o.Keybar_DefaultColor, o.keybar_key, o.keybar_text);
    else keybar_ = nullptr;
    // Assumes the page already has a sizer from its resource.
    GetSizer()->Add(grid, 0, wxEXPAND | wxALL, FromDIP(3));
}

void CConfig_Color::Store(SetupState& state) {
    COptions& o = state.options;
    if (panes_) panes_->StoreInto(o);
    for (size_t i = 0; i < viewers_.size(); ++i) {
        if (!viewers_[i]) continue;
        ViewerColours& v = o.*kViewers[i];
        v.DefaultColor = viewers_[i]->Choice();
        // Only text and back0 of the first custom set are written, so the viewer's back1 keeps its
        // stored value.
        const ColourSet& custom = viewers_[i]->Custom()[0];
        v.colours.text = custom.text;
        v.colours.back0 = custom.back0;
    }
    if (keybar_) {
        o.Keybar_DefaultColor = keybar_->Choice();
        o.keybar_key = keybar_->Custom()[0];
        o.keybar_text = keybar_->Custom()[1];
    }
}
