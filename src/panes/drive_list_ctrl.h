// CDriveListCtrl: the list of drives (and, below them, recent folders) of the drive dialogs: a
// report list with one row per drive - its root with the drive's icon, its display name and its
// type - then one row per folder of a history. Rows are copied as tab-separated texts (Ctrl+C);
// a row's tool tip, after the pointer rests on it for a second, shows the row and the drive's
// remembered work folder.
#pragma once

#include <wx/listctrl.h>
#include <wx/timer.h>

#include <vector>

#include "platform/volumes.h"

class CDriveListCtrl : public wxListCtrl {
  public:
    // Made by the resources (a report list with single selection, `list` of the drive panels).
    CDriveListCtrl();
    // Clears the list, sets its columns, adds the drives and then the folders of `history`, and
    // selects the first row.
    void Fill(const std::vector<tp::platform::Volume>& drives, const std::vector<wxString>& history = {});

    // The path a row stands for (a drive's root or a folder), or "" outside the rows.
    wxString GetRowPath(long row) const;
    // The drive of a row, or null for a folder row.
    const tp::platform::Volume* GetRowDrive(long row) const;
    // The row of the drive that holds `path`, or -1.
    long FindDriveRow(const wxString& path) const;
    // The row's texts joined by tabs.
    wxString GetRowText(long row) const;
    long GetSelectedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

  private:
    void Init();
    void Setup();
    void OnMotion(wxMouseEvent& event);
    void OnTipTimer(wxTimerEvent&);
    void OnCopy(wxCommandEvent&);
    void OnKey(wxKeyEvent& event);

    std::vector<tp::platform::Volume> drives_;
    std::vector<wxString> folders_;
    wxTimer tip_timer_;
    long tip_row_ = -1;
    bool set_up_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDriveListCtrl);
};
