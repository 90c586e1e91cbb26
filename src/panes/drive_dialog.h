// The drive dialogs. CDriveDialog: the drive choice of a pane (`pane_drive`, `left_drive`,
// `right_drive`, Alt+F1/Alt+F2): drives, then the pane's recent folders, and a path field whose
// list is the path history ("Settings/UncHistory"). CPickDriveDialog: drives only, for the eject
// and mount commands.
#pragma once

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <vector>

#include "platform/volumes.h"

class CDriveListCtrl;

class CDriveDialog : public wxDialog {
  public:
    // `current`: the pane's folder; `history`: its folder history (paths, most recent last);
    // `side`: the pane's side, which picks the dialog's icon.
    CDriveDialog(wxWindow* parent, const std::vector<tp::platform::Volume>& drives, const wxString& current,
                 const std::vector<wxString>& history, int side);

    // After OK: the path typed or chosen, without trailing separators (a lone "/" stays).
    wxString GetPath() const { return path_; }
    // What the pane opens for the answer: the drive's remembered work folder when the answer is a
    // drive's root and that folder still exists, else the answer.
    wxString GetFolderToOpen() const;

    CDriveListCtrl* List() const { return list_; }
    wxComboBox* PathField() const { return combo_; }

  private:
    void OnRowSelected(wxListEvent& event);
    void OnRowActivated(wxListEvent& event);
    void OnBrowse(wxCommandEvent&);
    void OnMenu(wxCommandEvent&);
    void OnOK(wxCommandEvent&);

    CDriveListCtrl* list_ = nullptr;
    wxComboBox* combo_ = nullptr;
    std::vector<tp::platform::Volume> drives_;
    wxString path_;
};

// Shows the drive dialog over `drives` for a pane and answers the folder to open, or "" when it
// was cancelled.
wxString ChooseDrive(wxWindow* parent, const std::vector<tp::platform::Volume>& drives, const wxString& current,
                     const std::vector<wxString>& history, int side);

class CPickDriveDialog : public wxDialog {
  public:
    CPickDriveDialog(wxWindow* parent, const wxString& title,
                     const std::vector<tp::platform::Volume>& drives);
    // After OK: the chosen drive's root ("" when none).
    wxString GetDrive() const { return drive_; }

  private:
    CDriveListCtrl* list_ = nullptr;
    wxString drive_;
};
