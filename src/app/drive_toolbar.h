// CDriveToolbar: the drive toolbar ("tb1", window name `toolbar_drive`): one button per drive, in
// the order of the drive list, with the commands "drive0".."drive31". The active pane opens the
// drive's work folder, else its root; the button of the pane's drive is shown checked. Rebuilt in
// place when drives come and go.
#pragma once

#include <wx/aui/auibar.h>

#include <vector>

#include "platform/volumes.h"

class CDriveToolbar : public wxAuiToolBar {
  public:
    explicit CDriveToolbar(wxWindow* parent);

    void Rebuild(const std::vector<tp::platform::Volume>& drives);
    // The drive of a "drive%d" command, or null.
    const tp::platform::Volume* DriveOf(int command) const;
    const std::vector<tp::platform::Volume>& Drives() const { return drives_; }

  private:
    std::vector<tp::platform::Volume> drives_;
};
