// CConfig5: the "External tools" page (panel "config5"): a CToolEditPanel for each of the five
// tools of group Tools (Search, Text editor, Hex editor, File compare, Image viewer).
#pragma once

#include <array>

#include "settings/config_panel.h"

class CToolEditPanel;

class CConfig5 : public CConfigPanel {
  public:
    CConfig5() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    std::array<CToolEditPanel*, 5> rows_{};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig5);
};
