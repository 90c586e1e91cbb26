/*
 * Drives one row of the fonts page. Setup records the row, its built-in fonts, the desktop fonts
 * and the current font as the custom one. It fills the choice with the row's options and selects
 * the option whose font matches the current one. Font() turns the selected option into a
 * description through font_for_choice, and both the sample and the font dialog start from it.
 * Picking a font in the dialog replaces custom_ and selects the last option, and each change of
 * choice redraws the sample.
 */
#include "settings/font_panel.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fontdlg.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "resources/xrc.h"

using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CFontPanel, wxPanel);

namespace {

// The FontChoice value indexes the arrays directly, so it must lie in 0..3 in their order. Row 0
// gets the longer Small label, and the result is translated.
wxString choice_name(size_t row, FontChoice c) {
    // The Panel row says why Small is small.
    static const char* const kPanel[] = {"Default", "System", "Small (no room for icons)", "Custom"};
    static const char* const kOther[] = {"Default", "System", "Small", "Custom"};
    return wxGetTranslation(row == 0 ? kPanel[c] : kOther[c]);
}

} // namespace

SystemFonts system_fonts() {
    // The native descriptions of the default GUI font and the fixed-width ANSI font, in that
    // order.
    return {wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoDesc(),
            wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT).GetNativeFontInfoDesc()};
}

void CFontPanel::Setup(size_t row, const wxString& current, const BuiltinFonts& builtin, bool translated) {
    row_ = row;
    // The current font doubles as the starting Custom font, so choosing Custom before browsing
    // gives back the row's font.
    custom_ = current;
    builtin_ = builtin;
    system_ = system_fonts();
    translated_ = translated;
    const FontRow& def = font_rows()[row];
    auto* choice = find_control<wxChoice>(this, "combo");
    if (choice) {
        choice->Clear();
        for (FontChoice c : def.choices) choice->Append(choice_name(row, c));
    }
    // The callback computes each option's font from the members set above, which is why they are
    // assigned before matching.
    const FontChoice shown = match_font(def, current, [this](FontChoice c) {
        return font_for_choice(row_, c, builtin_, system_, custom_, translated_);
    });
    // If the matched option is not among the row's choices, nothing is selected and Choice() falls
    // back to kFontDefault.
    for (size_t i = 0; choice && i < def.choices.size(); ++i)
        if (def.choices[i] == shown) choice->SetSelection(static_cast<int>(i));
    if (choice) choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowSample(); });
    if (auto* browse = find_control<wxButton>(this, "browse")) browse->Bind(wxEVT_BUTTON, &CFontPanel::OnBrowse, this);
    ShowSample();
}

FontChoice CFontPanel::Choice() const {
    auto* choice = find_control<wxChoice>(const_cast<CFontPanel*>(this), "combo");
    const auto& choices = font_rows()[row_].choices;
    const int index = choice ? choice->GetSelection() : 0;
    return index >= 0 && static_cast<size_t>(index) < choices.size() ? choices[static_cast<size_t>(index)] : kFontDefault;
}

wxString CFontPanel::Font() const { return font_for_choice(row_, Choice(), builtin_, system_, custom_, translated_); }

void CFontPanel::ShowSample() {
    auto* sample = find_control<wxStaticText>(this, "font");
    if (!sample) return;
    wxFont font;
    // A description that does not parse, or gives an unusable font, shows the default GUI font,
    // and the label then names that font.
    if (!font.SetNativeFontInfo(Font()) || !font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    sample->SetFont(font);
    sample->SetLabel(wxString::Format("%s %d", font.GetFaceName(), font.GetPointSize()));
    Layout();
}

void CFontPanel::OnBrowse(wxCommandEvent&) {
    wxFontData data;
    wxFont font;
    if (font.SetNativeFontInfo(Font()) && font.IsOk()) data.SetInitialFont(font);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    // Cancel or an invalid font leaves custom_ and the selection unchanged.
    if (!chosen.IsOk()) return;
    custom_ = chosen.GetNativeFontInfoDesc();
    const auto& choices = font_rows()[row_].choices;
    if (auto* choice = find_control<wxChoice>(this, "combo"))
        choice->SetSelection(static_cast<int>(choices.size()) - 1); // Custom is last everywhere
    ShowSample();
}
