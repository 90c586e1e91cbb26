// CConfig4: the "Advanced" page (panel "config4"): the container drivers, the plug-in kinds, the
// test switches, the language, download and plug-in folders (with their download pages), the
// tray hot key, the copy buffer, and where the settings are stored ("Persistence": the per-user
// config folder or a text file, its path shown; "Edit..." is a wxID_EDIT button that the dialog
// carries out, enabled for an existing text file). "External Tools" selects that page.
#pragma once

#include "settings/config_panel.h"

class CConfig4 : public CConfigPanel {
  public:
    CConfig4() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;
    wxString Check() override;

  private:
    void ShowStore();

    const tp::engine::SetupState* state_ = nullptr;
    bool wlx_ = true;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig4);
};
