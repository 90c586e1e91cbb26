// CConfig_Color: the "Colors" page (panel "config_color"): the panes' row with its sample list,
// then Quickview, Simple text, Hex, Database and the key bar. On OK the pane row writes the
// scheme and custom pane colours, the others their DefaultColor and custom colours.
#pragma once

#include <array>

#include "settings/config_panel.h"

class CColorPanel;
class CColorPanel_Keybar;
class CColorPanel_Panel;

class CConfig_Color : public CConfigPanel {
  public:
    CConfig_Color() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    CColorPanel_Panel* panes_ = nullptr;
    std::array<CColorPanel*, 4> viewers_{}; // Quickview, Simple text, Hex, Database
    CColorPanel_Keybar* keybar_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig_Color);
};
