// CConfig1: the "Display" page (panel "config1"): list options, folder display, the main window's
// switches, what full screen keeps, the Size column's format. "Fonts" and "Colors" select their
// pages; "Columns" is not offered here.
#pragma once

#include "settings/config_panel.h"

class CConfig1 : public CConfigPanel {
  public:
    CConfig1() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig1);
};
