// CPaneInfoDialog: "%s Properties" for a pane's location (pane_info). On a local disk: drive type,
// network source, capacity, free capacity, volume label, current folder, file system, serial
// number, folder and file counts. Inside a container: its class, the container's location and
// name, "DOS" or "Unix", packed and unpacked sizes with their ratio, and the driver's own lines.
// User-interface thread only.
#pragma once

#include <utility>
#include <vector>

#include "panes/panel_dialog.h"

class CPane;

class CPaneInfoDialog : public CPanelDialog {
  public:
    CPaneInfoDialog(wxWindow* parent, CPane* pane);

    // The lines shown: label and value.
    static std::vector<std::pair<wxString, wxString>> Describe(CPane* pane);
};
