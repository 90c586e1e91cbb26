// CColorPanel: one row of the Colors page (panel "panel_color"): the scheme choice `combo0`, the
// element choice `combo1` with a swatch of each element's colour, the colour button `browse` and
// a sample `text`. The row shows the colours of the scheme chosen; the custom colours are held
// apart, and a colour picked while a built-in scheme is shown first copies that scheme into
// Custom (tp::engine::PaneColourRow, ViewerColourRow).
//   CColorPanel         a viewer row: Classic, System colors, Custom over Text and Background;
//   CColorPanel_Keybar  the key bar: the same schemes over Text 1, Text 2, Background 1, 2;
//   CColorPanel_Panel   the panes: Classic, System colors, White, B/W, Custom over the eight
//                       elements, with a sample list drawn as the panes draw their rows.
// The three differ only in the row state they hold, so they share this file.
#pragma once

#include <wx/panel.h>

#include <optional>

#include "settings/engine/setup_values.h"

class wxBitmapComboBox;

class CColorPanel : public wxPanel {
  public:
    CColorPanel() = default;
    // Loads "panel_color" into this row on `parent`.
    bool Create(wxWindow* parent);
    // A viewer row: its choice and custom colours (Text, Back0), and its Classic colours.
    void SetupViewer(const tp::engine::ViewerColours& colours, const tp::engine::ColourSet& classic);
    // The row's choice (0, 1, 2) and custom colours.
    int Choice() const { return row_ ? row_->choice() : 0; }
    const std::array<tp::engine::ColourSet, 2>& Custom() const { return row_->custom(); }

  protected:
    virtual int SchemeCount() const { return 3; }
    virtual wxString SchemeName(int index) const;
    virtual int SchemeIndex() const { return row_->choice(); }
    virtual void ChooseScheme(int index) { row_->choose(index); }
    virtual int ElementCount() const { return row_->elements(); }
    virtual wxString ElementName(int element) const;
    virtual tp::engine::StoredColour Colour(int element) const { return row_->colour(element); }
    virtual void Pick(int element, tp::engine::StoredColour colour) { row_->pick(element, colour); }
    // Called after the colours changed (the sample list of the pane row redraws).
    virtual void ColoursChanged() {}

    // Fills the choices and shows the current colours.
    void Fill();
    void Show();

    std::optional<tp::engine::ViewerColourRow> row_;

  private:
    void OnBrowse(wxCommandEvent&);
};

class CColorPanel_Keybar : public CColorPanel {
  public:
    void SetupKeybar(int stored_choice, const tp::engine::ColourSet& key, const tp::engine::ColourSet& text);

  protected:
    wxString ElementName(int element) const override;
};

class CColorPanel_Panel : public CColorPanel {
  public:
    void SetupPanes(int scheme, const tp::engine::PaneScheme& custom);
    // Writes the scheme and the custom colours (and "Show focus" for System colors).
    void StoreInto(tp::engine::COptions& options) const { store_pane_colours(options, *pane_); }

  protected:
    int SchemeCount() const override { return 5; }
    wxString SchemeName(int index) const override;
    int SchemeIndex() const override { return tp::engine::pane_scheme_index(pane_->value()); }
    void ChooseScheme(int index) override { pane_->choose(tp::engine::kPaneSchemeValues[static_cast<size_t>(index)]); }
    int ElementCount() const override { return tp::engine::kPaneElements; }
    wxString ElementName(int element) const override;
    tp::engine::StoredColour Colour(int element) const override {
        return tp::engine::pane_element(pane_->shown(), element);
    }
    void Pick(int element, tp::engine::StoredColour colour) override { pane_->pick(element, colour); }
    void ColoursChanged() override;

  private:
    void OnPaintSample(wxPaintEvent&);

    std::optional<tp::engine::PaneColourRow> pane_;
    wxWindow* sample_ = nullptr;
};

// The "System colors" pane scheme from the desktop's colours.
tp::engine::PaneScheme system_pane_scheme();
