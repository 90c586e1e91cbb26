// CFileDeletePage: the page of delete (resource panel `panel_delete`): "Delete:", what is deleted
// (the single name or the count), and the method radio box. The trash can be chosen on local
// disks only; the method offered first is the one remembered for the run (the trash turns into
// Quick elsewhere). TransferDataFromWindow() remembers the chosen method. User-interface thread.
#pragma once

#include "ops/engine/file_delete.h"
#include "ops/file_selection_panel.h"

class wxRadioBox;

class CFileDeletePage : public CFileSelectionPanel {
  public:
    CFileDeletePage(wxWindow* parent, const std::vector<std::string>& names, bool local_disk);

    bool TransferDataFromWindow() override;
    tp::ops::DeleteMethod GetMethod() const;

    // The method remembered for the rest of the run (initially the trash).
    static tp::ops::DeleteMethod& Remembered();

  private:
    wxRadioBox* radio_ = nullptr;
};
