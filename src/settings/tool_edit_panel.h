// CToolEditPanel: one external tool on the External tools page (panel "panel_tool"): on or off
// (`Enable`), the program (`edit0`, picker `browse0`), the parameters (`edit1`; "%1" and "%2"
// stand for the file names) and `menu`, the programs for this tool found on this system.
#pragma once

#include <wx/panel.h>

#include "engine/options.h"

class CToolEditPanel : public wxPanel {
  public:
    CToolEditPanel() = default;
    // Loads "panel_tool" on `parent` for tool `index` of the record, titled `title`.
    bool Create(wxWindow* parent, size_t index, const wxString& title, const tp::engine::ToolOption& tool);
    // Writes the row into `tool` (only what was changed here: another page may show the same tool).
    void StoreInto(tp::engine::ToolOption& tool) const;

  private:
    void OnMenu(wxCommandEvent&);

    size_t index_ = 0;
    tp::engine::ToolOption loaded_;
};
