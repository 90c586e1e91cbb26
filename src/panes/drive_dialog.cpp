/*
 * Builds the drive dialog and the simpler drive picker from resource panels and connects their
 * list, path field and buttons. In the drive dialog, choosing a row copies its path into the path
 * field. OK checks that the path resolves, stores it in the saved path history and closes the
 * dialog. ChooseDrive then swaps a drive's root for that drive's remembered work folder. The
 * picker only returns the selected drive's root.
 */
#include "panes/drive_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "engine/path_history.h"
#include "fs/fs.h"
#include "panes/drive_list_ctrl.h"
#include "panes/special_folder_menu.h"
#include "resources/xrc.h"

using tp::app::command_id;

namespace {

// Trims blanks at both ends, then removes trailing slashes: "/home/u//" becomes "/home/u", while
// "/" stays, because the loop needs more than one character.
wxString without_trailing_separators(wxString path) {
    path.Trim().Trim(false);
    while (path.length() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path;
}

// An empty history when there is no application context or no store, so the dialog also works
// outside a full application.
tp::engine::CPathHistory load_history() {
    tp::engine::CPathHistory history;
    if (tp::engine::has_context() && tp::engine::context().store()) history.load(*tp::engine::context().store());
    return history;
}

} // namespace

CDriveDialog::CDriveDialog(wxWindow* parent, const std::vector<tp::platform::Volume>& drives,
                           const wxString& current, const std::vector<wxString>& history, int side)
    : wxDialog(parent, wxID_ANY, tp::engine::catalogue_text(tp::engine::kMsgSelectDrive), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      drives_(drives) {
    SetIcon(wxArtProvider::GetIcon(side == 0 ? wxART_GO_BACK : wxART_GO_FORWARD, wxART_FRAME_ICON));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_drive");
    if (panel) {
        sizer->Add(panel, 1, wxEXPAND);
        list_ = tp::app::find_control<CDriveListCtrl>(panel, "list");
        combo_ = tp::app::find_control<wxComboBox>(panel, "combobox");
    }
    // The buttons are added even when the panel failed to load, so the dialog can still be
    // cancelled.
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    // Without both controls nothing is filled or bound and OK does nothing more than the default
    // button.
    if (!list_ || !combo_) return;

    // The pane's recent folders, most recent first.
    std::vector<wxString> recent(history.rbegin(), history.rend());
    // Drives come first, then the recent folders; GetRowPath relies on this order.
    list_->Fill(drives_, recent);
    const long row = list_->FindDriveRow(current);
    if (row >= 0) {
        list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list_->EnsureVisible(row);
    }
    // The path field's list is the saved history, with the current folder put at the front when
    // the history lacks it.
    std::vector<wxString> paths = load_history().entries();
    if (!current.empty() && std::find(paths.begin(), paths.end(), current) == paths.end())
        paths.insert(paths.begin(), current);
    for (const wxString& p : paths)
        combo_->Append(p);
    combo_->SetValue(current);

    // Selecting a row only fills the path field; activating it also runs the OK check.
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &CDriveDialog::OnRowSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDriveDialog::OnRowActivated, this);
    Bind(wxEVT_BUTTON, &CDriveDialog::OnBrowse, this, command_id("browse"));
    Bind(wxEVT_BUTTON, &CDriveDialog::OnMenu, this, command_id("button"));
    Bind(wxEVT_BUTTON, &CDriveDialog::OnOK, this, wxID_OK);
    list_->SetFocus();
}

void CDriveDialog::OnRowSelected(wxListEvent& event) {
    combo_->SetValue(list_->GetRowPath(event.GetIndex()));
}

void CDriveDialog::OnRowActivated(wxListEvent& event) {
    combo_->SetValue(list_->GetRowPath(event.GetIndex()));
    // OnOK is called directly, so the same path check and history update run as for the OK button.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    OnOK(ok);
}

void CDriveDialog::OnBrowse(wxCommandEvent&) {
    wxDirDialog dialog(this, wxString(), combo_->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) combo_->SetValue(dialog.GetPath());
}

// Entries for special folders that are unset or missing on disk are disabled, and the chosen
// entry's folder goes into the path field.
void CDriveDialog::OnMenu(wxCommandEvent&) {
    // The special folders, each putting its folder into the path field.
    std::unique_ptr<wxMenu> menu = load_folder_menu();
    if (!menu) return;
    const auto folders = special_folders();
    for (int i = 0; i < tp::engine::kSpecialFolders; ++i) {
        wxMenuItem* item = menu->FindItem(command_id(tp::engine::kMenuRange.name(i)));
        if (!item) continue;
        const std::string& folder = folders[static_cast<size_t>(i)];
        item->Enable(!folder.empty() && wxDirExists(wxString::FromUTF8(folder)));
    }
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    // A selection outside the special-folder range, including a dismissed menu, changes nothing.
    if (auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kMenuRange, chosen))
        combo_->SetValue(wxString::FromUTF8(folders[static_cast<size_t>(*index)]));
}

void CDriveDialog::OnOK(wxCommandEvent&) {
    const wxString path = without_trailing_separators(combo_->GetValue());
    // An empty or blank path leaves the dialog open without a message.
    if (path.empty()) return;
    // The path must resolve before the dialog closes; a wrong one keeps the dialog open.
    if (tp::engine::has_context()) {
        tp::fs::FSResolved resolved;
        if (tp::fs::resolve(&tp::engine::context().fs_root(), path.utf8_string(), tp::fs::registry(), &resolved) != 0) {
            // errno is saved at once, before the message box can overwrite it.
            const int error = errno;
            wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToOpenFolder), path) + "\n\n" +
                             wxString::FromUTF8(std::strerror(error)),
                         tp::engine::kAppName, wxOK | wxICON_ERROR, this);
            return;
        }
        // The resolved location is only a check and is released at once; the pane opens the path
        // itself.
        tp::fs::location_release(&resolved.location);
    }
    path_ = path;
    // Only a path that passed the check is added to the saved history, and it is saved before the
    // dialog closes.
    if (tp::engine::has_context() && tp::engine::context().store()) {
        tp::engine::CPathHistory history = load_history();
        history.add(path_);
        history.save(*tp::engine::context().store());
    }
    EndModal(wxID_OK);
}

wxString CDriveDialog::GetFolderToOpen() const {
    // Only an exact match with a mount point counts as a drive; "/media/u/disk/sub" is not one.
    const bool is_drive = std::any_of(drives_.begin(), drives_.end(), [&](const tp::platform::Volume& v) {
        return wxString::FromUTF8(v.mount_point) == path_;
    });
    if (is_drive && tp::engine::has_context()) {
        const wxString work = tp::engine::context().work_dir(path_);
        if (!work.empty()) return work;
    }
    return path_;
}

wxString ChooseDrive(wxWindow* parent, const std::vector<tp::platform::Volume>& drives, const wxString& current,
                     const std::vector<wxString>& history, int side) {
    CDriveDialog dialog(parent, drives, current, history, side);
    return dialog.ShowModal() == wxID_OK ? dialog.GetFolderToOpen() : wxString();
}

CPickDriveDialog::CPickDriveDialog(wxWindow* parent, const wxString& title,
                                   const std::vector<tp::platform::Volume>& drives)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The eject and mount commands use a panel with the drive list only.
    if (wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_eject")) {
        sizer->Add(panel, 1, wxEXPAND);
        list_ = tp::app::find_control<CDriveListCtrl>(panel, "list");
    }
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    if (!list_) return;
    list_->Fill(drives);
    // An empty selection keeps the dialog open, so OK with nothing chosen does nothing.
    auto answer = [this] {
        drive_ = list_->GetRowPath(list_->GetSelectedRow());
        if (!drive_.empty()) EndModal(wxID_OK);
    };
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [answer](wxListEvent&) { answer(); });
    Bind(
        wxEVT_BUTTON, [answer](wxCommandEvent&) { answer(); }, wxID_OK);
}
