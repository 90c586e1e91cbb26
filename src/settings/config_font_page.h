// CConfig_Font: the "Fonts" page (panel "config_font"): six CFontPanel rows in the order Panel,
// Quickview, Simple text, Hex, Database, Keybar. On OK each row's font becomes its option's font.
#pragma once

#include <array>

#include "settings/config_panel.h"

class CFontPanel;

class CConfig_Font : public CConfigPanel {
  public:
    CConfig_Font() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    std::array<CFontPanel*, 6> rows_{};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig_Font);
};
