/*
 * Shows drives and then history folders in a three-column report list, and maps row indexes back
 * to paths or volumes. Setup runs once, on the first Fill, because the resources create the
 * control through the base class. After a second of hovering, a row shows its cell texts as a
 * tooltip, plus the drive's work folder. Ctrl+C and Ctrl+Insert copy the selected row's tab-joined
 * text.
 */
#include "panes/drive_list_ctrl.h"

#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/imaglist.h>

#include <algorithm>

#include "engine/app_context.h"
#include "engine/catalogue.h"
#include "panes/drive_entries.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDriveListCtrl, wxListCtrl);

namespace {

// Image index of history rows: the fifth image, after the four DriveIcon images that Setup adds in
// enum order.
constexpr int kFolderImage = 4;

} // namespace

CDriveListCtrl::CDriveListCtrl() {
    Init();
}

// The timer must have this control as owner so its events reach the handler bound in Setup.
void CDriveListCtrl::Init() { tip_timer_.SetOwner(this); }

void CDriveListCtrl::Setup() {
    // The resources create the list through the base class: the rest is set up on first use.
    if (set_up_) return;
    set_up_ = true;
    const wxSize icon = FromDIP(wxSize(16, 16));
    auto* images = new wxImageList(icon.x, icon.y, true, 5);
    // In the order of tp::panes::DriveIcon, then the folder of history rows.
    for (const wxArtID art : {wxART_FLOPPY, wxART_REMOVABLE, wxART_CDROM, wxART_HARDDISK, wxART_FOLDER})
        images->Add(wxArtProvider::GetBitmap(art, wxART_LIST, icon));
    AssignImageList(images, wxIMAGE_LIST_SMALL);
    Bind(wxEVT_MOTION, &CDriveListCtrl::OnMotion, this);
    Bind(wxEVT_TIMER, &CDriveListCtrl::OnTipTimer, this, tip_timer_.GetId());
    Bind(wxEVT_MENU, &CDriveListCtrl::OnCopy, this, wxID_COPY);
    Bind(wxEVT_KEY_DOWN, &CDriveListCtrl::OnKey, this);
}

void CDriveListCtrl::Fill(const std::vector<tp::platform::Volume>& drives,
                          const std::vector<wxString>& history) {
    wxBusyCursor busy;
    Setup();
    drives_ = drives;
    folders_ = history;
    // ClearAll also removes the columns, so they are inserted again on every fill.
    ClearAll();
    // "{col}Name|Type": the root column has no heading.
    const wxString headings = tp::engine::catalogue_text(tp::engine::kMsgDriveColumns);
    InsertColumn(0, wxString());
    InsertColumn(1, tp::engine::list_element(headings, 0));
    InsertColumn(2, tp::engine::list_element(headings, 1));
    long row = 0;
    for (const tp::platform::Volume& v : drives_) {
        // The icon index is the DriveIcon value, which works only because Setup added the images
        // in that enum's order.
        InsertItem(row, tp::panes::drive_root(v), static_cast<int>(tp::panes::drive_icon(v)));
        SetItem(row, 1, tp::panes::drive_display_name(v));
        SetItem(row, 2, tp::panes::drive_type_name(v));
        ++row;
    }
    for (const wxString& folder : folders_) {
        InsertItem(row, folder, kFolderImage);
        ++row;
    }
    // The auto width of column 0 follows its widest path, history rows included.
    for (int c = 0; c < 3; ++c)
        SetColumnWidth(c, wxLIST_AUTOSIZE);
    // A long folder row must not push the drive columns out of sight.
    SetColumnWidth(0, std::min(GetColumnWidth(0), std::max(FromDIP(160), GetClientSize().x / 2)));
    // The first row starts selected; the drive dialog may then move the selection to the current
    // drive.
    if (row > 0)
        SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Rows below drives_.size() are drives and the rest index folders_: with 3 drives, row 4 is
// folders_[1]. Negative or past-the-end rows give "".
wxString CDriveListCtrl::GetRowPath(long row) const {
    if (row < 0) return {};
    if (static_cast<size_t>(row) < drives_.size())
        return tp::panes::drive_root(drives_[static_cast<size_t>(row)]);
    const size_t folder = static_cast<size_t>(row) - drives_.size();
    return folder < folders_.size() ? folders_[folder] : wxString();
}

const tp::platform::Volume* CDriveListCtrl::GetRowDrive(long row) const {
    return row >= 0 && static_cast<size_t>(row) < drives_.size() ? &drives_[static_cast<size_t>(row)]
                                                                 : nullptr;
}

long CDriveListCtrl::FindDriveRow(const wxString& path) const {
    const tp::platform::Volume* v = tp::platform::volume_of(drives_, path.utf8_string());
    // volume_of returns an element of drives_, so its offset from the start is the row.
    return v ? static_cast<long>(v - drives_.data()) : -1;
}

wxString CDriveListCtrl::GetRowText(long row) const {
    wxString text;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const wxString cell = GetItemText(row, c);
        // Empty cells after the first are skipped, so a history row gives its path alone, with no
        // trailing tabs.
        if (c > 0 && cell.empty()) continue;
        if (c > 0) text += '\t';
        text += cell;
    }
    return text;
}

void CDriveListCtrl::OnMotion(wxMouseEvent& event) {
    // Skipped so the list's own mouse handling still runs.
    event.Skip();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    // While the pointer stays on one row nothing changes, so the timer is not restarted on every
    // move.
    if (row == tip_row_) return;
    tip_row_ = row;
    UnsetToolTip();
    // Moving to another row clears the old tip and starts a one-second delay; moving off all rows
    // (-1) cancels nothing but shows nothing.
    if (row >= 0) tip_timer_.StartOnce(1000);
}

void CDriveListCtrl::OnTipTimer(wxTimerEvent&) {
    // The row is checked again because the list may have been refilled before the delay ran out.
    if (tip_row_ < 0 || tip_row_ >= GetItemCount()) return;
    wxString tip = GetRowText(tip_row_);
    tip.Replace("\t", "\n");
    if (const tp::platform::Volume* v = GetRowDrive(tip_row_); v && tp::engine::has_context()) {
        const wxString work = tp::engine::context().work_dir(tp::panes::drive_root(*v));
        if (!work.empty()) tip += "\n" + work;
    }
    SetToolTip(tip);
}

void CDriveListCtrl::OnCopy(wxCommandEvent&) {
    const long row = GetSelectedRow();
    if (row < 0) return;
    wxClipboardLocker lock;
    // The clipboard is written only when it could be opened.
    if (!!lock) wxTheClipboard->SetData(new wxTextDataObject(GetRowText(row)));
}

void CDriveListCtrl::OnKey(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_CONTROL &&
        (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
        wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
        OnCopy(copy);
        return;
    }
    // Every other key is passed on so list navigation keeps working.
    event.Skip();
}
