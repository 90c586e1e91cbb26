// The pane's small file tools: rename in place, new folder, new text file, touch, change case,
// file length, zero-filled file, the conversions, checksums, properties and the disk label.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/mount_table.h"
#include "fs/path_rules.h"
#include "ops/engine/checksum.h"
#include "ops/dp_file_system_validator.h"
#include "ops/engine/file_convert.h"
#include "ops/file_selection_dialog.h"
#include "ops/file_selection_panel.h"
#include "ops/engine/file_tools.h"
#include "ops/engine/op_texts.h"
#include "ops/pane_operations.h"
#include "ops/properties_dialog.h"
#include "panes/list_view_impl.h"
#include "panes/pane.h"
#include "panes/engine/pane_format.h"
#include "panes/viewer_hooks.h"
#include "platform/volume_label.h"

using tp::app::command_id;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::panes::display_name;

namespace {

// Keeps the order of the pane's selection. With files_only, folders are left out, so a selection
// of only folders gives an empty list, which every caller treats as nothing to do.
std::vector<std::string> selected_names(CPane* pane, bool files_only) {
    std::vector<std::string> names;
    for (const tp::panes::PaneItem* item : pane->GetSelection())
        if (!files_only || !item->is_folder()) names.push_back(item->name());
    return names;
}

// A question over the whole selection (panel_confirm): true for OK.
bool confirm_selection(CPane* pane, const wxString& question, const std::vector<std::string>& names) {
    // Shows the question twice when the panel has it: as the panel's subject and, if a "label"
    // text exists, as that label too.
    CFileSelectionDialog dialog(pane, tp::engine::kAppName, wxART_QUESTION);
    auto* page = new CFileSelectionPanel(&dialog, "panel_confirm", question, CFileSelectionPanel::SourceText(names));
    if (auto* label = page->Find<wxStaticText>("label")) label->SetLabel(question);
    dialog.SetPage(page);
    return dialog.ShowModal() == wxID_OK;
}

// One of the tools' dialogs over a panel: the page, or null when the resource is missing.
CFileSelectionPanel* tool_page(CFileSelectionDialog* dialog, const char* panel, const wxString& subject,
                               const std::vector<std::string>& names) {
    // The page is handed to the dialog even when its resource failed to load, so the dialog owns
    // it either way. A null return makes each caller return silently.
    auto* page = new CFileSelectionPanel(dialog, panel, subject, CFileSelectionPanel::SourceText(names));
    dialog->SetPage(page);
    return page->IsOk() ? page : nullptr;
}

// Holds the size last used for a zero-filled file for the life of the program; it starts at 2560
// and is shown in the dialog the next time.
int64_t& remembered_zero_size() {
    static int64_t size = 2560;
    return size;
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Rename in place, new folder, new text file

void CPaneOperations::OnRename(wxCommandEvent&) {
    // The parent row ".." is never renamed. apply always returns true. An empty name, the same
    // name, or a text equal to the old name's display form leaves the file alone.
    const tp::panes::PaneItem* item = pane_->GetCurrentItem();
    if (!item || item->is_parent()) return;
    const std::string old_name = item->name();
    const wxString shown = display_name(old_name);
    auto apply = [this, old_name](const wxString& text) {
        const std::string name = text.utf8_string();
        if (name.empty() || name == old_name || display_name(old_name) == text) return true;
        // The rename and the reread run once the editor is gone: the reread rebuilds the rows
        // the editor sits on.
        pane_->CallAfter([this, old_name, name] {
            if (pane_->GetLocation().rename(old_name, name) != 0) {
                Report(kMsgFailedToRename, display_name(old_name), errno);
                return;
            }
            Done(name);
        });
        return true;
    };
    // With RenameMarkup on, rename_title_range chooses the part of the name to select first;
    // otherwise -1 and -1 are passed on.
    long from = -1, to = -1;
    if (tp::engine::context().options().RenameMarkup) tp::ops::rename_title_range(shown, &from, &to);
    // Only the full and brief list views can edit a label in place. Any other view falls back to a
    // text dialog whose prompt is the catalogue text up to its first '|'.
    CListViewImpl* list = pane_->GetView() == pane_->GetFullList()    ? pane_->GetFullList()
                          : pane_->GetView() == pane_->GetBriefList() ? pane_->GetBriefList()
                                                                      : nullptr;
    if (list) {
        list->EditLabel(pane_->GetDoc().cursor(), shown, apply, from, to);
        return;
    }
    wxTextEntryDialog dlg(pane_, catalogue_text(kMsgNameAndLocation).BeforeFirst('|'), tp::engine::kAppName, shown);
    if (dlg.ShowModal() == wxID_OK) apply(dlg.GetValue());
}

void CPaneOperations::OnMkdir(wxCommandEvent&) {
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    if (!d) return;
    wxTextEntryDialog dlg(pane_, catalogue_text(kMsgNewFolder), wxString::Format(catalogue_text(kMsgNewFolderIn), pane_->GetPath()));
    if (dlg.ShowModal() != wxID_OK || dlg.GetValue().empty()) return;
    const std::string name = dlg.GetValue().utf8_string();
    std::string first;
    // make_folder_path can create several levels from one name, and first receives the name to
    // focus in the current folder. A failure reports the name as typed.
    if (tp::ops::make_folder_path(d, pane_->GetLocation().folder(), name, tp::fs::kTimeAllOnes, &first) != 0) {
        Report(kMsgFailedToCreateFile, dlg.GetValue(), errno);
        return;
    }
    Done(first);
}

void CPaneOperations::OnTextFile(wxCommandEvent& event) {
    tp::fs::CDPFileSystem& here = pane_->GetLocation();
    if (!here.driver()) return;
    wxTextEntryDialog dlg(pane_, catalogue_text(kMsgNewTextFile), tp::engine::kAppName);
    if (dlg.ShowModal() != wxID_OK || dlg.GetValue().empty()) return;
    const std::string name = dlg.GetValue().utf8_string();
    tp::fs::FSEntry e;
    // An existing file of that name is left as it is and only opened for editing. A new file is
    // created empty and closed when the CFSFile leaves this block, before any editor runs.
    if (here.stat(name, &e) != 0) {
        tp::fs::CFSFile file(here.open_file(name, tp::fs::kOpenNew));
        if (!file.is_open()) {
            Report(kMsgFailedToCreateFile, dlg.GetValue(), errno);
            return;
        }
    }
    Done(name);
    // The configured external editor opens it, else the internal editor.
    const tp::engine::ToolOption& editor = tp::engine::context().options().tools[1];
    // The external editor is tools[1]. It is used only for the "mkfile_text" command, when that
    // tool is enabled with a path and the pane is on the local disk. argv is passed to wxExecute
    // directly, so no shell parses the path; a result of 0 or less means it could not start.
    if (event.GetId() == command_id("mkfile_text") && editor.Enable && !editor.Path.empty() && LocalDisk()) {
        const std::string path = tp::fs::host_local_path(here.driver(), tp::fs::join_path(here.folder(), name, '/'));
        const wxString program = editor.Path;
        const wxString file = wxString::FromUTF8(path);
        const wxChar* argv[] = {program.wc_str(), file.wc_str(), nullptr};
        if (wxExecute(argv, wxEXEC_ASYNC) <= 0)
            wxMessageBox(wxString::Format(catalogue_text(kMsgFailedToRun), program), tp::engine::kAppName, wxOK | wxICON_ERROR,
                         pane_);
    } else if (const auto& edit = tp::panes::viewer_hooks().edit_file; edit && !edit(pane_, name)) {
        Report(kMsgFailedToOpenFile, dlg.GetValue(), errno);
    }
}

// ------------------------------------------------------------------------------------------------
// Touch, change case, file length, zero-filled file

void CPaneOperations::OnTouch(wxCommandEvent&) {
    const std::vector<std::string> names = selected_names(pane_, false);
    if (names.empty()) return;
    // The panel needs a date picker and a "time" text; if either is missing the tool returns
    // silently. Both start at the current moment, the time in the locale's %X form.
    CFileSelectionDialog dialog(pane_, catalogue_text(kMsgTouch), wxString());
    CFileSelectionPanel* page = tool_page(&dialog, "panel_touch", catalogue_text(kMsgTouch), names);
    auto* date = page ? page->Find<wxDatePickerCtrl>("date") : nullptr;
    auto* time = page ? page->Find<wxTextCtrl>("time") : nullptr;
    if (!date || !time) return;
    const wxDateTime now = wxDateTime::Now();
    date->SetValue(now);
    time->SetValue(now.Format("%X"));
    if (dialog.ShowModal() != wxID_OK) return;
    wxDateTime when = date->GetValue();
    if (!when.IsValid()) {
        Report(kMsgInvalidDate, wxString(), 0);
        return;
    }
    wxDateTime clock;
    wxString::const_iterator end;
    // The time is parsed first in the %X form it was shown in, then with the looser ParseTime.
    // Only its hour, minute and second replace those of the chosen date.
    if (!clock.ParseFormat(time->GetValue(), "%X", &end) && !clock.ParseTime(time->GetValue(), &end)) {
        Report(kMsgInvalidTime, wxString(), 0);
        return;
    }
    when.SetHour(clock.GetHour()).SetMinute(clock.GetMinute()).SetSecond(clock.GetSecond());
    // GetTicks gives whole seconds. Each file that fails is reported, and the rest are still
    // touched.
    const int64_t stamp = when.GetTicks();
    for (const std::string& name : names) {
        if (pane_->GetLocation().set_time(name, stamp) != 0) Report(kMsgFailedToTouch, display_name(name), errno);
    }
    Done();
}

void CPaneOperations::OnCase(wxCommandEvent&) {
    const std::vector<std::string> names = selected_names(pane_, false);
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    if (names.empty() || !d) return;
    CFileSelectionDialog dialog(pane_, catalogue_text(kMsgChangeCase), wxString());
    CFileSelectionPanel* page = tool_page(&dialog, "panel_case", catalogue_text(kMsgChangeCase), names);
    auto* combo = page ? page->Find<wxChoice>("combo") : nullptr;
    if (!combo) return;
    combo->SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return;
    // Choice 1 means upper case, any other choice lower case. A negative result is a failure and
    // is reported. Zero is a rename, and the first one sets the name to focus in its new case. A
    // positive result is neither reported nor focused.
    const bool upper = combo->GetSelection() == 1;
    std::string focus;
    for (const std::string& name : names) {
        const int rc = tp::ops::change_name_case(d, pane_->GetLocation().folder(), name, upper);
        if (rc < 0) Report(kMsgFailedToChangeCase, display_name(name), errno);
        if (rc == 0 && focus.empty()) focus = tp::ops::name_in_case(name, upper);
    }
    Done(focus);
}

void CPaneOperations::OnLength(wxCommandEvent&) {
    const std::vector<std::string> names = selected_names(pane_, true);
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    if (names.empty() || !d) return;
    CFileSelectionDialog dialog(pane_, catalogue_text(kMsgNewFileLength), wxString());
    CFileSelectionPanel* page = tool_page(&dialog, "panel_length", catalogue_text(kMsgNewFileLength), names);
    auto* edit = page ? page->Find<wxTextCtrl>("edit1") : nullptr;
    auto* unit = page ? page->Find<wxChoice>("combo") : nullptr;
    if (!edit || !unit) return;
    tp::fs::FSEntry first;
    // The length field starts with the size of the first selected file, or "0" when that file
    // cannot be read, and the unit starts at its first choice.
    edit->SetValue(pane_->GetLocation().stat(names.front(), &first) == 0 ? wxString::Format("%lld", static_cast<long long>(first.size))
                                                                         : wxString("0"));
    unit->SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return;
    int64_t length = 0;
    // A length that does not parse is reported once and nothing is changed. Otherwise each file is
    // set to the same length, and each failure is reported separately.
    if (!tp::ops::parse_length(edit->GetValue().utf8_string(), unit->GetSelection(), &length)) {
        Report(kMsgBadFileLength, edit->GetValue(), 0);
        return;
    }
    for (const std::string& name : names) {
        if (tp::ops::set_file_length(d, tp::fs::join_path(pane_->GetLocation().folder(), name, '/'), length) != 0)
            Report(kMsgFailedToChangeLength, display_name(name), errno);
    }
    Done();
}

void CPaneOperations::OnZeroFile(wxCommandEvent&) {
    tp::fs::CDPFileSystem& here = pane_->GetLocation();
    if (!here.driver()) return;
    CFileSelectionDialog dialog(pane_, catalogue_text(kMsgCreateZeroFilledFile), wxString());
    CFileSelectionPanel* page = tool_page(&dialog, "panel_mkfile_zero", catalogue_text(kMsgCreateZeroFilledFile), {});
    auto* path = page ? page->Find<wxComboBox>("combobox") : nullptr;
    auto* edit = page ? page->Find<wxTextCtrl>("edit1") : nullptr;
    auto* unit = page ? page->Find<wxChoice>("combo") : nullptr;
    if (!path || !edit || !unit) return;
    // The suggested path is the pane's folder joined with the catalogue's default file name.
    // Browse starts a save dialog in the folder and with the file name that the field holds at
    // that moment.
    const std::string folder = here.path_text('/');
    path->SetValue(display_name(tp::fs::join_path(folder, catalogue_text(kMsgZeroFilledFileName).utf8_string(), '/')));
    edit->SetValue(wxString::Format("%lld", static_cast<long long>(remembered_zero_size())));
    unit->SetSelection(0);
    tp::ops::OperationRecord target;
    target.target.assign(here.location());
    // The validator gets the record whose target and target_name are read after OK to build the
    // path of the new file.
    path->SetValidator(CDPFileSystemValidator(&tp::engine::context().fs_root(), &target, folder, true));
    if (auto* browse = page->Find<wxButton>("browse")) {
        browse->Bind(wxEVT_BUTTON, [this, path](wxCommandEvent&) {
            wxFileDialog pick(pane_, tp::engine::library_text(tp::engine::kLibMsgSelectFile), wxPathOnly(path->GetValue()),
                              wxFileNameFromPath(path->GetValue()), wxFileSelectorDefaultWildcardStr, wxFD_SAVE);
            if (pick.ShowModal() == wxID_OK) path->SetValue(pick.GetPath());
        });
    }
    int64_t size = 0;
    // The dialog is shown again after a length that does not parse, until the length parses or the
    // user cancels.
    while (true) {
        if (dialog.ShowModal() != wxID_OK) return;
        if (tp::ops::parse_length(edit->GetValue().utf8_string(), unit->GetSelection(), &size)) break;
        Report(kMsgBadFileLength, edit->GetValue(), 0);
    }
    // The size is remembered before the file is made, so it stays even if the creation below
    // fails.
    remembered_zero_size() = size;
    if (tp::ops::make_zero_file(target.target.driver(),
                                tp::fs::join_path(target.target.folder(), target.target_name, '/'), size) != 0) {
        Report(kMsgFailedToCreateFile, path->GetValue(), errno);
        return;
    }
    // The new file is focused only when it landed in the pane's own folder on the same driver. A
    // file made elsewhere focuses nothing.
    Done(target.target.driver() == here.driver() && target.target.folder() == here.folder() ? target.target_name
                                                                                            : std::string());
}

// ------------------------------------------------------------------------------------------------
// Backup, C array, Base64, checksums

void CPaneOperations::OnConvert(wxCommandEvent& event) {
    const int id = event.GetId();
    // Any command id other than the three named ones is treated as FromBase64.
    const tp::ops::Conversion kind = id == command_id("mkfile_bak")     ? tp::ops::Conversion::Backup
                                     : id == command_id("mkfile_bin2c") ? tp::ops::Conversion::CArray
                                     : id == command_id("base64_to")    ? tp::ops::Conversion::ToBase64
                                                                        : tp::ops::Conversion::FromBase64;
    // The questions in the catalogue are in the same order as the Conversion values, so
    // kMsgCreateBakFile plus the value picks the question; the assert checks that the last one
    // lines up.
    static_assert(kMsgBinaryFromBase64File == kMsgCreateBakFile + static_cast<int>(tp::ops::Conversion::FromBase64));
    const int question = kMsgCreateBakFile + static_cast<int>(kind);
    const std::vector<std::string> names = selected_names(pane_, true);
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    if (names.empty() || !d || !confirm_selection(pane_, catalogue_text(question), names)) return;
    const size_t buffer = tp::engine::context().options().copy_buffer_bytes();
    std::string focus;
    wxBusyCursor busy;
    // A file that fails is reported under the name the output would have had, and the loop goes
    // on. The first success gives the name to focus: the source name plus the conversion's
    // extension.
    for (const std::string& name : names) {
        std::string made;
        if (tp::ops::convert_file(d, tp::fs::join_path(pane_->GetLocation().folder(), name, '/'), kind, buffer, &made) !=
            0) {
            Report(kMsgFailedToCreateFile, display_name(name + tp::ops::conversion_extension(kind)), errno);
            continue;
        }
        if (focus.empty()) focus = name + tp::ops::conversion_extension(kind);
    }
    Done(focus);
}

void CPaneOperations::OnChecksum(wxCommandEvent& event) {
    // Only the "checksum_crc" command gives CRC32; every other id gives MD5.
    const tp::ops::ChecksumKind kind =
        event.GetId() == command_id("checksum_crc") ? tp::ops::ChecksumKind::Crc32 : tp::ops::ChecksumKind::Md5;
    const wxString title = tp::ops::checksum_name(kind);
    const std::vector<std::string> names = selected_names(pane_, true);
    if (names.empty() || !confirm_selection(pane_, wxString::Format(catalogue_text(kMsgCalculateChecksum), title), names)) return;
    std::string text;
    wxBusyCursor busy;
    for (const std::string& name : names) {
        tp::fs::CFSFile file(pane_->GetLocation().open_file(name, tp::fs::kOpenRead));
        std::string hex;
        // Zero means the file opened and its checksum was made. Either failure asks OK or Cancel.
        // Cancel ends the whole tool and drops the lines gathered so far.
        const int id = !file.is_open() ? kMsgFailedToOpenFile : tp::ops::checksum_file(file.get(), kind, &hex) != 0 ? kMsgFailedToCalculateChecksum : 0;
        if (id != 0) {
            if (wxMessageBox(tp::ops::failure_text(id, display_name(name), errno, LocalDisk()), tp::engine::kAppName,
                             wxOK | wxCANCEL | wxICON_ERROR, pane_) != wxOK)
                return;
            continue;
        }
        text += tp::ops::checksum_line(name, hex);
    }
    // The list opens in the text viewer (Save As offers the pane's folder).
    wxString shown = wxString::FromUTF8(text);
    // Nothing is shown when no file gave a line. The text viewer offers the pane's folder for Save
    // As only on the local disk. Without the viewer hook, or when it declines, a message box shows
    // the list with CRLF turned into LF.
    if (shown.empty()) return;
    const auto& show = tp::panes::viewer_hooks().show_text;
    const wxString folder = LocalDisk() ? pane_->GetPath() : wxString();
    if (!show || !show(pane_, shown, title, folder, false)) {
        shown.Replace("\r\n", "\n");
        wxMessageBox(shown, title, wxOK | wxICON_INFORMATION, pane_);
    }
}

// ------------------------------------------------------------------------------------------------
// Properties, disk label

void CPaneOperations::OnProperties(wxCommandEvent&) {
    // Properties need a current item and a driver, and are not shown for the parent row. After OK
    // the name the dialog returns, possibly a new one, becomes the focus.
    const tp::panes::PaneItem* item = pane_->GetCurrentItem();
    if (!item || !pane_->GetLocation().driver()) return;
    if (item->is_parent()) return;
    CDPPropertiesDialog dialog(pane_, pane_->GetLocation(), item->name());
    if (dialog.IsOk() && dialog.ShowModal() == wxID_OK) Done(dialog.GetNewName());
}

void CPaneOperations::OnLabel(wxCommandEvent&) {
    tp::fs::CDPFileSystem& here = pane_->GetLocation();
    tp::fs::FSDriver* d = here.driver();
    // A read-only driver is left alone without a message. A label that cannot be read leaves the
    // field with the empty starting label.
    if (!d || (driver_is_read_only(d))) return;
    std::string label;
    here.volume_label(&label);
    wxTextEntryDialog dlg(pane_, catalogue_text(kMsgNewLabel) + ":", tp::engine::kAppName, wxString::FromUTF8(label));
    if (dlg.ShowModal() != wxID_OK) return;
    // The desktop's disk service sets the label of the volume, where its file system allows it;
    // it asks for the rights it needs itself. The volume is the one the location's path begins on
    // (inside a container: the one of the container file). A failure names the service's reason
    // after the message, as the other tools add the system's.
    bool ok = false;
    std::string why;
    std::string path = here.folder();
    tp::fs::FSDriver* drive = d;
    // Climbs to the outermost driver. At each step path becomes the path of the container file
    // inside its parent, so for a container opened from a host folder the host path of that
    // container file is used.
    while (drive->parent) {
        path = drive->path;
        drive = drive->parent;
    }
    tp::fs::MountInfo mount;
    // Only a host driver whose path lies on a mount found in the mount table can change its label.
    // In every other case ok stays false and the failure message shows, followed by the service's
    // reason when it gave one.
    if (tp::fs::is_host(drive) && tp::fs::find_mount(tp::fs::host_local_path(drive, path), &mount)) {
        wxBusyCursor busy;
        ok = tp::platform::set_volume_label(mount.source, dlg.GetValue().utf8_string(), &why);
    }
    if (!ok)
        wxMessageBox(catalogue_text(kMsgFailedToChangeLabel) + (why.empty() ? wxString() : ":\n" + wxString::FromUTF8(why)),
                     tp::engine::kAppName, wxOK | wxICON_ERROR, pane_);
    // The pane is refreshed through Done whether or not the label was changed.
    Done();
}
