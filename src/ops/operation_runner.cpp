/*
 * Runs one file operation of a pane, from taking the selection to giving focus back. Run and
 * RunPaste fill an OperationRecord: Run through Prepare from the pane's selection, RunPaste with
 * one record per source folder. The record then goes to RunTransfer, RunDelete or RunPlugin. Each
 * of these calls Begin first and Finish on every exit, whether done, cancelled or failed, so an
 * FTP pane's reread block is lifted and the remembered window gets the focus back. The work runs
 * inside a CDPFileProgressDialog created on the heap and destroyed as soon as the work returns;
 * target_pane_ is set by Prepare, cleared by paste, and read by Finish.
 */
#include "ops/operation_runner.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <map>

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "ops/file_copy_page.h"
#include "ops/file_delete_page.h"
#include "ops/file_progress_dialog.h"
#include "ops/file_selection_dialog.h"
#include "ops/engine/op_texts.h"
#include "ops/engine/transfer.h"
#include "panes/pane.h"
#include "panes/engine/pane_format.h"

using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::ops::OperationKind;
using tp::ops::OperationRecord;

namespace {

// Uses the steady clock, so a change of the system time during the operation cannot make the
// timing shown by Finish negative or too long.
long elapsed_since(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

COperationRunner::COperationRunner(CPane* pane) : pane_(pane) {}

// Shows a modal error box parented to the pane; every failure message of the runner goes through
// here.
void COperationRunner::Error(const wxString& text) {
    wxMessageBox(text, tp::engine::kAppName, wxOK | wxICON_ERROR, pane_);
}

// Sends the pane the same "selection_none" menu command the user would, processed at once, so the
// pane clears its selection by its own handler.
void COperationRunner::ClearSelection() {
    wxCommandEvent none(wxEVT_MENU, tp::app::command_id("selection_none"));
    pane_->GetEventHandler()->ProcessEvent(none);
}

// focused_ is a weak reference, so a window destroyed during the operation becomes null and Finish
// skips it. busy_ records that reread was switched off here, so Finish switches it back on only in
// that case.
void COperationRunner::Begin() {
    focused_ = wxWindow::FindFocus();
    // An FTP pane is not reread while an operation works on its connection.
    busy_ = pane_->GetLocation().class_id() == tp::fs::kClassFtp;
    if (busy_) pane_->SetRereadAllowed(false);
}

// Runs on every exit of an operation, so the reread flag is restored even after a cancel. Focusing
// a name and the timing status happen only on success.
void COperationRunner::Finish(OperationKind kind, bool success, const std::string& focus_name, long elapsed_ms) {
    if (busy_) pane_->SetRereadAllowed(true);
    busy_ = false;
    for (CPane* p : {pane_, target_pane_})
        if (p) p->MarkNeedsReread();
    CPane::RefreshAfterOperation();
    if (success && !focus_name.empty()) pane_->FocusName(focus_name);
    if (success && tp::engine::context().options().Timing)
        pane_->SetFrameStatus(tp::panes::timing_text(tp::ops::operation_name(kind), elapsed_ms));
    if (focused_) focused_->SetFocus();
}

// Fails without a message when the pane has no driver or nothing is selected, and Run returns
// kFailed before Begin. The opposite pane is the target only when it has a driver; otherwise the
// target is the pane's own folder and target_pane_ stays null, so Finish rereads only the source
// pane.
bool COperationRunner::Prepare(OperationRecord& record) {
    tp::fs::CDPFileSystem& location = pane_->GetLocation();
    if (!location.driver()) return false;
    record.source.assign(location.location());
    for (const tp::panes::PaneItem* item : pane_->GetSelection())
        record.names.push_back(item->name());
    if (record.names.empty()) return false;
    CPane* other = pane_->GetOpposite();
    target_pane_ = other && other->GetLocation().driver() ? other : nullptr;
    record.target.assign(target_pane_ ? target_pane_->GetLocation().location() : location.location());
    record.buffer_size = tp::ops::buffer_size_from_setting(tp::engine::context().options().CopyBuffer);
    return true;
}

// A plugin takes precedence over the kind. Only this path sets the default target name, and it
// always shows the dialog.
COperationRunner::Result COperationRunner::Run(OperationKind kind, tp::ops::OperationPlugin* plugin) {
    OperationRecord record;
    record.kind = kind;
    if (!Prepare(record)) return kFailed;
    if (plugin) return RunPlugin(record, plugin);
    if (kind == OperationKind::Delete) return RunDelete(record);
    record.target_name = tp::ops::default_target_name(record);
    return RunTransfer(record, true, nullptr);
}

// Trims trailing slashes and splits each path at its last slash: "/a/b/" becomes "/a/b", folder
// "/a/", name "b". A path without a slash, or one that trims to "/", is skipped. The map groups
// names by folder while order keeps the folders in the order first seen. The loop stops at the
// first folder whose result is not kDone.
COperationRunner::Result COperationRunner::RunPaste(const std::vector<std::string>& paths, bool move, bool ask) {
    tp::fs::CDPFileSystem& here = pane_->GetLocation();
    if (!here.driver() || paths.empty()) return kFailed;
    // The record holds the entries of one folder: paths from several folders run folder by folder.
    std::map<std::string, std::vector<std::string>> by_folder;
    std::vector<std::string> order;
    for (const std::string& p : paths) {
        std::string trimmed = p;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        const size_t slash = trimmed.find_last_of('/');
        if (slash == std::string::npos || slash + 1 == trimmed.size()) continue;
        const std::string folder = trimmed.substr(0, slash + 1);
        if (!by_folder.count(folder)) order.push_back(folder);
        by_folder[folder].push_back(trimmed.substr(slash + 1));
    }
    if (order.empty()) return kFailed;
    bool always_show = tp::engine::context().options().Confirm_EnablePaste;
    Result result = kDone;
    for (size_t i = 0; i < order.size() && result == kDone; ++i) {
        OperationRecord record;
        record.kind = move ? OperationKind::PasteMove : OperationKind::PasteCopy;
        // The source must open as a folder; a path that opens with a file name part is reported as
        // a failure to open.
        if (!record.source.open(&tp::engine::context().fs_root(), order[i]) || !record.source.file_name().empty()) {
            Error(wxString::Format(catalogue_text(kMsgFailedToOpenFile), tp::panes::display_name(order[i])));
            return kFailed;
        }
        record.names = by_folder[order[i]];
        record.target.assign(here.location());
        target_pane_ = nullptr;
        record.buffer_size = tp::ops::buffer_size_from_setting(tp::engine::context().options().CopyBuffer);
        // Only the first folder can show the dialog, and only when asking and EnablePaste is on.
        // The pointer lets the copy page change that setting, which is written back below only
        // when asking.
        result = RunTransfer(record, ask && i == 0 && always_show, ask ? &always_show : nullptr);
    }
    if (ask) tp::engine::context().options().Confirm_EnablePaste = always_show;
    return result;
}

// Makes the checks the dialog would make when paste runs without it: recursion, copy onto itself,
// then a count of the selection under a busy cursor. A move that is a plain rename skips the
// count. A failed count is reported with the current errno.
bool COperationRunner::CheckQuietly(OperationRecord& record) {
    switch (tp::ops::check_target(record)) {
    case tp::ops::TargetCheck::Recursion:
        Error(catalogue_text(kMsgRecursion));
        return false;
    case tp::ops::TargetCheck::CopyToItself:
        Error(catalogue_text(kMsgCannotCopyToItself));
        return false;
    case tp::ops::TargetCheck::Ok:
        break;
    }
    if (tp::ops::run_kind(record.kind) == OperationKind::Move && tp::ops::move_is_rename(record)) return true;
    wxBusyCursor busy;
    if (tp::ops::count_selection(&record) != 0) {
        Error(tp::ops::failure_text(kMsgFailedToOpenFile, CFileSelectionPanel::SourceText(record.names), errno,
                                    tp::fs::is_host(record.source.driver())));
        return false;
    }
    return true;
}

// Begin comes before the dialog, so Finish must run on the cancel and check-failure exits as well
// as after Transfer.
COperationRunner::Result COperationRunner::RunTransfer(OperationRecord& record, bool show_dialog, bool* always_show) {
    Begin();
    if (show_dialog) {
        CFileSelectionDialog dialog(pane_, tp::ops::operation_name(record.kind), wxART_COPY);
        dialog.SetPage(new CFileCopyPage(&dialog, &tp::engine::context().fs_root(), &record, always_show));
        if (dialog.ShowModal() != wxID_OK) {
            Finish(record.kind, false, {}, 0);
            return kCancelled;
        }
    } else if (!CheckQuietly(record)) {
        Finish(record.kind, false, {}, 0);
        return kFailed;
    }
    return Transfer(record);
}

// Runs the transfer itself. A pane without a folder monitor is marked for reread before the work
// starts, and Finish marks both panes again afterwards.
COperationRunner::Result COperationRunner::Transfer(OperationRecord& record) {
    const auto start = std::chrono::steady_clock::now();
    for (CPane* p : {pane_, target_pane_})
        if (p && !p->HasMonitor()) p->MarkNeedsReread();
    tp::ops::TransferResult result;
    {
        // The subtitle shows the total size only when the record was listed, that is, when totals
        // are known.
        const wxString subtitle = record.listed ? tp::panes::format_size_short(record.totals.bytes) : wxString();
        auto* progress = new CDPFileProgressDialog(pane_, record.kind, subtitle, record.listed);
        progress->Show();
        result = tp::ops::run_transfer(record, *progress);
        progress->Destroy();
    }
    // errno is read right after the transfer, before the message boxes below can change it.
    const int error = errno;
    // Only Completed counts as success. A read-only target and a failure each get a message, and
    // any other end returns kFailed without one.
    bool success = result.end == tp::ops::TransferEnd::Completed;
    if (result.end == tp::ops::TransferEnd::ReadOnlyTarget) {
        Error(catalogue_text(kMsgTargetIsReadOnly));
    } else if (result.end == tp::ops::TransferEnd::Failed) {
        Error(tp::engine::library_text(tp::engine::kLibMsgFailed) + (error ? ":\n" + wxString(std::strerror(error)) : wxString()));
    }
    if (success) ClearSelection();
    Finish(record.kind, success, result.focus_name, elapsed_since(start));
    return success ? kDone : kFailed;
}

// The selection is counted before the dialog opens, so the delete page can show it. A failed count
// ends the operation with a message.
COperationRunner::Result COperationRunner::RunDelete(OperationRecord& record) {
    Begin();
    tp::fs::FSDriver* d = record.source.driver();
    {
        wxBusyCursor busy;
        if (tp::ops::count_selection(&record) != 0) {
            Error(tp::ops::failure_text(kMsgFailedToDelete, CFileSelectionPanel::SourceText(record.names), errno, tp::fs::is_host(d)));
            Finish(record.kind, false, {}, 0);
            return kFailed;
        }
    }
    CFileSelectionDialog dialog(pane_, tp::ops::operation_name(record.kind), wxART_DELETE);
    auto* page = new CFileDeletePage(&dialog, record.names, tp::fs::is_host(d));
    dialog.SetPage(page);
    if (dialog.ShowModal() != wxID_OK) {
        Finish(record.kind, false, {}, 0);
        return kCancelled;
    }
    // The method is read while the dialog, which owns the page, still exists. The read-only check
    // comes only after OK.
    const tp::ops::DeleteMethod method = page->GetMethod();
    const auto start = std::chrono::steady_clock::now();
    if (driver_is_read_only(d)) {
        Error(catalogue_text(kMsgTargetIsReadOnly));
        Finish(record.kind, false, {}, 0);
        return kFailed;
    }
    if (!pane_->HasMonitor()) pane_->MarkNeedsReread();
    const int64_t entries = static_cast<int64_t>(record.list.size());
    tp::ops::DeleteResult result;
    {
        // The subtitle names the number of listed entries, with the singular text for exactly one.
        // The progress dialog gets the address of the Confirm_EnableDelete setting, so it can read
        // and change it while the delete runs.
        auto* progress = new CDPFileProgressDialog(
            pane_, record.kind,
            wxString::Format("%lld %s", static_cast<long long>(entries), catalogue_text(entries == 1 ? kMsgFile : kMsgFiles)),
            true);
        progress->set_delete_confirmation(&tp::engine::context().options().Confirm_EnableDelete);
        progress->Show();
        result = tp::ops::run_delete(d, record.source.folder(), record.list, method, *progress);
        progress->Destroy();
    }
    if (result.completed) ClearSelection();
    Finish(record.kind, result.completed, {}, elapsed_since(start));
    return result.completed ? kDone : kFailed;
}

// A plugin that returns no page ends the operation as kFailed without a message from the runner,
// and the plugin's Run tells the user about its own failures.
COperationRunner::Result COperationRunner::RunPlugin(OperationRecord& record, tp::ops::OperationPlugin* plugin) {
    Begin();
    CFileSelectionDialog dialog(pane_, tp::ops::operation_name(record.kind), plugin->Icon());
    wxWindow* page = plugin->CreatePage(&dialog, record);
    if (!page) {
        Finish(record.kind, false, {}, 0);
        return kFailed;
    }
    dialog.SetPage(page);
    if (dialog.ShowModal() != wxID_OK) {
        Finish(record.kind, false, {}, 0);
        return kCancelled;
    }
    const auto start = std::chrono::steady_clock::now();
    for (CPane* p : {pane_, target_pane_})
        if (p && !p->HasMonitor()) p->MarkNeedsReread();
    bool success;
    {
        auto* progress = new CDPFileProgressDialog(pane_, record.kind, plugin->ProgressSubtitle(), plugin->HasTotal());
        progress->Show();
        success = plugin->Run(*progress);
        progress->Destroy();
    }
    if (success) ClearSelection();
    Finish(record.kind, success, {}, elapsed_since(start));
    return success ? kDone : kFailed;
}
