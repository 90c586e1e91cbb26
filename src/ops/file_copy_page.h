// CFileCopyPage: the page of copy, move, rename, decompress and paste (resource panel
// `panel_copy`): "%s:" with the operation's name, what is copied (the single name or the count),
// the "To:" box with the target (the target folder joined with the target name) and the targets
// used earlier in this run, the folder picker, and for paste "Always show this dialog".
//
// Validate() resolves the typed target into the record (CDPFileSystemValidator), refuses a target
// inside a selected folder ("Recursion") or equal to a source ("Cannot copy to itself"), then
// lists and counts the selection under a busy cursor (not for a move that is a rename).
// TransferDataFromWindow() adds the target to the history and stores the check box into
// `always_show` (the setting EnablePaste). User-interface thread only.
#pragma once

#include <wx/arrstr.h>

#include "ops/file_selection_panel.h"
#include "ops/engine/operation.h"

class wxCheckBox;
class wxComboBox;

class CFileCopyPage : public CFileSelectionPanel {
  public:
    // `record` holds the source, names and the default target; it must outlive the page.
    // `always_show` is given for paste only.
    CFileCopyPage(wxWindow* parent, tp::fs::FSRoot* root, tp::ops::OperationRecord* record,
                  bool* always_show = nullptr);

    bool Validate() override;
    bool TransferDataFromWindow() override;

    wxComboBox* GetTargetBox() const { return combo_; }
    // The targets used in this run, the latest first.
    static wxArrayString& History();

  private:
    void OnBrowse(wxCommandEvent& event);

    tp::fs::FSRoot* root_;
    tp::ops::OperationRecord* record_;
    bool* always_show_;
    std::string base_;
    wxComboBox* combo_ = nullptr;
    wxCheckBox* check_ = nullptr;
};
