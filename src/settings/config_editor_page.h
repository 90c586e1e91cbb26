// CConfig3: the "Text editor" page (panel "config3"): the default editor, internal or external
// (the "Text editor" tool's program), the internal editor's kind and the simple editor's word
// wrap. The boxes' labels name the keys of the commands `edit` and `int_edit`.
#pragma once

#include "settings/config_panel.h"

class CConfig3 : public CConfigPanel {
  public:
    CConfig3() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    bool advanced_ = true;
    wxString path_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig3);
};
