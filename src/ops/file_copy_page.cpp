/*
 * Builds the copy/move target page over the panel_copy resource and checks it before the dialog
 * ends. The constructor fills the target box from the record's target folder and name plus the
 * shared history, and attaches a CDPFileSystemValidator that is given the same record. Validate()
 * runs that validator before check_target and count_selection read the record. The dialog calls
 * TransferDataFromWindow() only after Validate() succeeds, and it puts the typed text at the head
 * of the history.
 */
#include "ops/file_copy_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "ops/dp_file_system_validator.h"
#include "ops/engine/op_texts.h"
#include "panes/engine/pane_format.h"

using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::ops::OperationKind;

namespace {

// Longest history kept: with 20 entries, adding a new target drops the oldest one, which has moved
// to index 20.
constexpr size_t kHistoryMax = 20;

void error_box(wxWindow* parent, const wxString& text) {
    wxMessageBox(text, tp::engine::kAppName, wxOK | wxICON_ERROR, parent);
}

} // namespace

// A function-local static: it is created on first use and shared by every copy page of the run, so
// a target typed in one dialog is offered in the next.
wxArrayString& CFileCopyPage::History() {
    static wxArrayString history;
    return history;
}

CFileCopyPage::CFileCopyPage(wxWindow* parent, tp::fs::FSRoot* root, tp::ops::OperationRecord* record,
                             bool* always_show)
    : CFileSelectionPanel(parent, "panel_copy", tp::ops::operation_name(record->kind),
                          SourceText(record->names)),
      root_(root), record_(record), always_show_(always_show) {
    // base_ holds the target folder with '/' separators; the validator and OnBrowse expand what is
    // typed against it.
    base_ = record->target.path_text('/');
    combo_ = Find<wxComboBox>("combo");
    check_ = Find<wxCheckBox>("check");
    if (auto* to = Find<wxStaticText>("label_to")) to->SetLabel(catalogue_text(kMsgCopyTo) + ":");
    if (check_) {
        check_->SetLabel(tp::engine::library_text(tp::engine::kLibMsgAlwaysShowDialog, true));
        // Without a flag the box is checked, hidden and never read back, since
        // TransferDataFromWindow needs both always_show_ and check_.
        check_->SetValue(always_show ? *always_show : true);
        check_->Show(always_show != nullptr);
    }
    if (combo_) {
        // The box starts with the folder joined to the target name, not the bare name.
        const std::string target = tp::fs::join_path(base_, record->target_name, '/');
        // The history is loaded before SetValue, so the drop-down lists earlier targets while the
        // edit field holds the default one.
        combo_->Set(History());
        combo_->SetValue(tp::panes::display_name(target));
        combo_->SetValidator(CDPFileSystemValidator(root, record, base_));
        // Focus plus select-all lets typing replace the whole default target at once.
        combo_->SetFocus();
        combo_->SelectAll();
    }
    if (auto* browse = Find<wxButton>("browse")) browse->Bind(wxEVT_BUTTON, &CFileCopyPage::OnBrowse, this);
}

void CFileCopyPage::OnBrowse(wxCommandEvent&) {
    // Expanding against base_ makes a relative entry open the picker at the folder it would name.
    const std::string typed = CDPFileSystemValidator::Expand(base_, combo_->GetValue().utf8_string());
    // The picker knows local folders only: it starts at the nearest one that exists.
    wxString start = wxString::FromUTF8(typed);
    // Walks up one '/' component at a time: '/a/b/c' tries '/a/b', then '/a', then becomes empty,
    // and then the home folder is used.
    while (!start.empty() && !wxDirExists(start))
        start = start.BeforeLast('/');
    wxDirDialog dlg(this, tp::engine::library_text(tp::engine::kLibMsgSelectDirectory), start.empty() ? wxGetHomeDir() : start,
                    wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() == wxID_OK) combo_->SetValue(dlg.GetPath() + "/");
}

bool CFileCopyPage::Validate() {
    // A missing box refuses OK outright.
    if (!combo_ || !combo_->GetValidator()->Validate(this)) return false;
    switch (tp::ops::check_target(*record_)) {
    case tp::ops::TargetCheck::Recursion:
        error_box(this, catalogue_text(kMsgRecursion));
        return false;
    case tp::ops::TargetCheck::CopyToItself:
        error_box(this, catalogue_text(kMsgCannotCopyToItself));
        return false;
    case tp::ops::TargetCheck::Ok:
        break;
    }
    // Only a copy, or a move that is not a rename, needs the selection counted; every other kind
    // passes here.
    const OperationKind kind = tp::ops::run_kind(record_->kind);
    if (kind == OperationKind::Move && tp::ops::move_is_rename(*record_)) return true;
    if (kind != OperationKind::Copy && kind != OperationKind::Move) return true;
    // The busy cursor lasts until the function returns, which covers the count.
    wxBusyCursor busy;
    if (tp::ops::count_selection(record_) != 0) {
        // errno is read at once, before the message box or other calls can change it; any non-zero
        // count result counts as a failure to open the selection.
        const int error = errno;
        error_box(this, tp::ops::failure_text(kMsgFailedToOpenFile, CFileSelectionPanel::SourceText(record_->names), error,
                                              tp::fs::is_host(record_->source.driver())));
        return false;
    }
    return true;
}

bool CFileCopyPage::TransferDataFromWindow() {
    if (combo_) {
        const wxString typed = combo_->GetValue();
        wxArrayString& history = History();
        // An equal entry is removed first, so a repeated target moves to the front instead of
        // appearing twice.
        const int at = history.Index(typed);
        if (at != wxNOT_FOUND) history.RemoveAt(at);
        history.Insert(typed, 0);
        if (history.size() > kHistoryMax) history.RemoveAt(kHistoryMax, history.size() - kHistoryMax);
    }
    if (always_show_ && check_) *always_show_ = check_->GetValue();
    return true;
}
