/*
 * Drives the Colors page's rows through one set of virtual hooks. Fill builds the scheme and
 * element choices, and Show rereads the current scheme, swatches and sample from the hooks. The
 * base class answers from a ViewerColourRow in row_, and the pane subclass overrides every hook to
 * use its PaneColourRow in pane_. Each Setup call builds the row state first and then calls Fill,
 * so the controls are filled only once that state exists. Scheme changes and colour picks go to
 * the row, followed by Show.
 */
#include "settings/color_panel.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "panes/pane_colours.h"
#include "resources/xrc.h"

using tp::app::find_control;
using namespace tp::engine;

namespace {

// Keeps only the red, green and blue channels; any alpha is dropped.
StoredColour to_stored(const wxColour& c) { return rgb(c.Red(), c.Green(), c.Blue()); }

// Paints a solid block of the colour with a one-pixel black frame.
wxBitmap swatch(StoredColour colour, const wxSize& size) {
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(tp::panes::stored_colour(colour)));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), size);
    // Selecting wxNullBitmap detaches the bitmap from the memory DC before it is handed to a combo
    // box.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Splits the translated '|' list and returns the entry at `index`, or an empty string when the
// index is outside it. Translating the whole list at once keeps the entries in step with one
// translation.
wxString item(const char* list, int index) {
    wxArrayString parts = wxSplit(wxGetTranslation(list), '|');
    return index >= 0 && static_cast<size_t>(index) < parts.size() ? parts[static_cast<size_t>(index)] : wxString();
}

} // namespace

PaneScheme system_pane_scheme() {
    const StoredColour text = to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const StoredColour window = to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    const StoredColour hl = to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    const StoredColour hl_text = to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    // Three colour sets: the first is window text on the window colour for both backgrounds, and
    // the other two are highlight text on the highlight colour.
    return {{text, window, window}, {hl_text, hl, hl}, {hl_text, hl, hl}};
}

bool CColorPanel::Create(wxWindow* parent) {
    if (!wxXmlResource::Get()->LoadPanel(this, parent, "panel_color")) return false;
    if (auto* browse = find_control<wxButton>(this, "browse")) browse->Bind(wxEVT_BUTTON, &CColorPanel::OnBrowse, this);
    if (auto* scheme = find_control<wxChoice>(this, "combo0"))
        scheme->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
            // The row changes its scheme first, then Show rereads the choice, swatches and sample
            // from it.
            ChooseScheme(e.GetSelection());
            Show();
        });
    if (auto* element = find_control<wxBitmapComboBox>(this, "combo1"))
        element->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Show(); });
    return true;
}

void CColorPanel::SetupViewer(const ViewerColours& colours, const ColourSet& classic) {
    const ColourSet window{to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
                           to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)), 0};
    // The viewer's custom set comes first, padded with an empty second set. The built-in schemes
    // follow in choice order: the supplied Classic set, then the desktop window colours (back1 0).
    row_.emplace(colours.DefaultColor, std::array<ColourSet, 2>{colours.colours, {}},
                 std::array<std::array<ColourSet, 2>, 2>{{{classic, {}}, {window, {}}}}, false);
    Fill();
}

wxString CColorPanel::SchemeName(int index) const {
    // Maps choices 0, 1 and 2 to list positions 0, 1 and 4, so viewer rows skip B/W and White. For
    // example, index 2 yields "Custom".
    static const int kValues[] = {0, 1, 4}; // Classic, System colors, Custom
    return item("Classic|System colors|B/W|White|Custom", kValues[index]);
}

// Element 0 reads position 0 ("Text"), and any other element reads position 2 ("Background"). The
// empty middle entry is never shown.
wxString CColorPanel::ElementName(int element) const { return item("Text||Background", element == 0 ? 0 : 2); }

void CColorPanel::Fill() {
    if (auto* scheme = find_control<wxChoice>(this, "combo0")) {
        scheme->Clear();
        for (int i = 0; i < SchemeCount(); ++i) scheme->Append(SchemeName(i));
    }
    if (auto* element = find_control<wxBitmapComboBox>(this, "combo1")) {
        element->Clear();
        for (int i = 0; i < ElementCount(); ++i) element->Append(ElementName(i), swatch(Colour(i), FromDIP(wxSize(16, 12))));
        // Selecting element 0 gives OnBrowse a selection from the start.
        element->SetSelection(0);
    }
    Show();
}

void CColorPanel::Show() {
    if (auto* scheme = find_control<wxChoice>(this, "combo0")) scheme->SetSelection(SchemeIndex());
    auto* element = find_control<wxBitmapComboBox>(this, "combo1");
    // Only bitmaps are replaced here, so Fill must already have appended the items.
    if (element)
        for (int i = 0; i < ElementCount(); ++i)
            element->SetItemBitmap(static_cast<unsigned>(i), swatch(Colour(i), FromDIP(wxSize(16, 12))));
    if (auto* sample = find_control<wxTextCtrl>(this, "text")) {
        // The sample: the first text colour on the first background.
        const int back = ElementCount() == 2 ? 1 : 2;
        sample->SetForegroundColour(tp::panes::stored_colour(Colour(0)));
        sample->SetBackgroundColour(tp::panes::stored_colour(Colour(back)));
        sample->Refresh();
    }
    // Called last, so overrides see the colours already updated.
    ColoursChanged();
}

void CColorPanel::OnBrowse(wxCommandEvent&) {
    auto* element = find_control<wxBitmapComboBox>(this, "combo1");
    const int index = element ? element->GetSelection() : 0;
    // A negative selection means no element is selected, so there is nothing to pick for.
    if (index < 0) return;
    wxColourData data;
    data.SetColour(tp::panes::stored_colour(Colour(index)));
    wxColourDialog dialog(this, &data);
    // Cancelling the dialog leaves the row unchanged.
    if (dialog.ShowModal() != wxID_OK) return;
    Pick(index, to_stored(dialog.GetColourData().GetColour()));
    // Show rereads SchemeIndex as well, so the scheme choice follows any change Pick made to the
    // row.
    Show();
}

void CColorPanel_Keybar::SetupKeybar(int stored_choice, const ColourSet& key, const ColourSet& text) {
    // The Classic scheme's key and text sets use fixed colours. The System colors scheme uses the
    // desktop's button text on button face for both sets.
    const ColourSet classic_key{rgb(255, 255, 255), rgb(0, 0, 0), 0};
    const ColourSet classic_text{rgb(0, 0, 0), rgb(0, 128, 128), 0};
    const ColourSet button{to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)),
                           to_stored(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)), 0};
    // The custom sets are ordered key then text. CConfig_Color::Store reads them back as
    // Custom()[0] and [1].
    row_.emplace(stored_choice, std::array<ColourSet, 2>{key, text},
                 std::array<std::array<ColourSet, 2>, 2>{{{classic_key, classic_text}, {button, button}}}, true);
    Fill();
}

wxString CColorPanel_Keybar::ElementName(int element) const {
    static const char* const kNames[] = {"Text 1", "Text 2", "Background 1", "Background 2"};
    // Indexes the four names directly, so `element` must stay within 0 to 3.
    return wxGetTranslation(kNames[element]);
}

void CColorPanel_Panel::SetupPanes(int scheme, const PaneScheme& custom) {
    // The pane row gets the desktop scheme built now as its System colors scheme.
    pane_.emplace(scheme, custom, system_pane_scheme());
    // The sample is created on the parent page, not inside this row, and named "sample" so the
    // page can find it and place it under the row. It is 80 DIPs high.
    sample_ = new wxWindow(GetParent(), wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 80)));
    sample_->SetName("sample");
    sample_->Bind(wxEVT_PAINT, &CColorPanel_Panel::OnPaintSample, this);
    // Fill runs after sample_ is set, so the ColoursChanged call inside Show already redraws the
    // sample.
    Fill();
}

wxString CColorPanel_Panel::SchemeName(int index) const {
    // kPaneSchemeValues maps the choice index to the scheme value, which also serves as the
    // position in the name list.
    return item("Classic|System colors|B/W|White|Custom", kPaneSchemeValues[static_cast<size_t>(index)]);
}

wxString CColorPanel_Panel::ElementName(int element) const {
    return item("Text|Text - focus|Background 1|Background 2|Text - selected|Background - focus|"
                "Background - selected 1|Background - selected 2",
                element);
}

void CColorPanel_Panel::ColoursChanged() {
    // sample_ stays null until SetupPanes runs, so calls made before then do nothing.
    if (sample_) sample_->Refresh();
}

// Rows as the panes draw them: even rows Back0, odd rows Back1 (of Selected for a selected row,
// else of Normal); the cursor row takes Focus Back0; text Selected, else Focus for the cursor
// row, else Normal.
void CColorPanel_Panel::OnPaintSample(wxPaintEvent&) {
    wxPaintDC dc(sample_);
    const PaneScheme s = pane_->shown();
    const wxSize size = sample_->GetClientSize();
    // Each of the four rows gets a quarter of the height, and never less than 1 pixel. For
    // example, 80 pixels gives 20 per row.
    const int height = std::max(1, size.y / 4);
    const char* names[] = {"readme.txt", "selected.zip", "cursor.iso", "image.png"};
    for (int row = 0; row < 4; ++row) {
        const bool selected = row == 1, cursor = row == 2;
        const ColourSet& set = selected ? s.selected : s.normal;
        StoredColour back = row % 2 ? set.back1 : set.back0;
        // The cursor row takes Focus Back0 only when its value is at most 0xffffff. A larger value
        // keeps the row's own background.
        if (cursor && s.focus.back0 <= 0xffffff) back = s.focus.back0;
        const StoredColour text = selected ? s.selected.text : cursor ? s.focus.text : s.normal.text;
        dc.SetBrush(wxBrush(tp::panes::stored_colour(back)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, row * height, size.x, height);
        dc.SetTextForeground(tp::panes::stored_colour(text));
        // The text sits 4 DIPs in from the left edge and 1 pixel below the row's top.
        dc.DrawText(names[row], FromDIP(4), row * height + 1);
    }
}
