// CDPPropertiesDialog: the properties of one item of a pane (resource panel `panel_properties`),
// titled "%s Properties", at least 400 pixels wide, with the item's icon:
// - `edit` the name (editable unless the location is read-only);
// - `list0` file information: Type, Name, Location, Size, Created, Modified, Accessed;
// - `list1` more information, hidden when empty: a container's class and its driver's info lines,
//   the AMSDOS lines of CPC files, the name and version of a ROM image, the header lines of a
//   message catalogue, the kind of an executable;
// - the Windows layout (`dos`: `check4` System, Hidden, Archive and `combo4` Read / Read & Write)
//   or the unix layout (`unix`: owner and group ids, `combo0`, `combo2`, `combo3` access of owner,
//   group and others, `check0` owner execute), the other one hidden;
// - the touch box: `check1` enables `date`, `time` and `now` (the last-write time, or for a folder
//   with EnableTime_FolderCreate its creation time).
// On a read-only location the name, attributes, access boxes and `check0` are disabled and the
// touch box is hidden. OK renames, then sets the attributes or mode when they changed, then
// touches when `check1` is checked and the time differs; a failure shows "Drive not ready".
// User-interface thread only.
#pragma once

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string>

#include "fs/dp_file_system.h"

// A report list without header: one label and one value a line.
class CInfoListCtrl : public wxListCtrl {
  public:
    CInfoListCtrl() = default;
    // Lines are "label\tvalue" (a line without a tab is a label alone).
    void SetLines(const std::vector<wxString>& lines);

  private:
    wxDECLARE_DYNAMIC_CLASS(CInfoListCtrl);
};

// A choice of the four access words ("None|Read|Write|Read & Write"), or of two ("Read",
// "Read & Write") for the read-only attribute of the Windows layout.
class CAccessComboBox : public wxComboBox {
  public:
    CAccessComboBox() = default;
    void SetChoices(bool two);
    // Read and write as bits: 1 read, 2 write.
    void SetAccess(int bits);
    int GetAccess() const;

  private:
    bool two_ = false;
    wxDECLARE_DYNAMIC_CLASS(CAccessComboBox);
};

class CDPPropertiesDialog : public wxDialog {
  public:
    // `name`: an entry of the location's folder.
    CDPPropertiesDialog(wxWindow* parent, tp::fs::CDPFileSystem& location, const std::string& name);
    bool IsOk() const { return ok_; }
    // After OK: the item's name when it was renamed (empty otherwise).
    const std::string& GetNewName() const { return new_name_; }

  private:
    void Fill();
    bool Apply();
    void OnOk(wxCommandEvent& event);

    tp::fs::CDPFileSystem& location_;
    std::string name_;
    std::string new_name_;
    tp::fs::FSEntry entry_;
    bool ok_ = false;
    bool read_only_ = false;
    int64_t shown_time_ = 0;
};
