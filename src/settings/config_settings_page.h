// CConfig0: the "Settings" page (panel "config0"): automatic start-up, the quick-search modifier,
// the separator, what selection takes, opening new drives, confirmations, time display, mouse
// actions and the USB flash backup (its folder controls enabled only while it is on).
#pragma once

#include "settings/config_panel.h"

class CConfig0 : public CConfigPanel {
  public:
    CConfig0() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    void EnableBackup();

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig0);
};
