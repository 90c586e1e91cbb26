// CDPFileProgressDialog: the progress dialog of copy, move, paste and delete. It is the
// TransferHandler and DeleteHandler of the work it shows: the work runs on the user-interface
// thread inside it, and between chunks the dialog lets the toolkit handle its events (throttled),
// so that Cancel works. Cancel asks "Do you really want to cancel ?" first. From its first yield
// while shown until Destroy() the other top-level windows are disabled.
//
// It shows: the caption "Progress", the title of the kind (progress title list), a subtitle (the
// total size, or for delete the entry count), "To:" with the current target, the current file's
// name, the file gauge ("File progress:"), the total gauge ("Total progress:", or "Progress:" when
// no total is known), the speed line and the estimate of the time left. Both gauges are painted by
// CGaugeMsgHook.
//
// Another kind of operation (compress) uses it the same way: construct it with its kind and
// subtitle, Show() it, run the work with it as the handler (or call set_file / set_progress from
// the work's own callbacks, checking running()), then destroy it.
#pragma once

#include <wx/dialog.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>

#include "ops/engine/file_delete.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"

class CGaugeMsgHook;
class wxStaticText;

class CDPFileProgressDialog : public wxDialog, public tp::ops::TransferHandler, public tp::ops::DeleteHandler {
  public:
    // `has_total`: a total is known (the second gauge is "Total progress", else "Progress").
    CDPFileProgressDialog(wxWindow* parent, tp::ops::OperationKind kind, const wxString& subtitle, bool has_total);

    // Delete questions: asked unless `EnableDelete` is off; clearing the dialog's check box turns
    // it off (the flag is the caller's setting and outlives the dialog).
    void set_delete_confirmation(bool* enable_delete) { enable_delete_ = enable_delete; }

    // Gives the other windows back at once (the dialog itself goes at the next idle time).
    bool Destroy() override;

    bool running() override;
    void file_begin(const std::string& source_path, const std::string& target_path, int64_t size) override;
    void progress(tp::ops::ProgressMeter& meter) override;
    tp::ops::Answer ask_overwrite(const tp::ops::OverwriteQuestion& question) override;
    bool continue_after_failure(const std::string& source_path, int error) override;
    bool continue_after_delete_failure(const std::string& source_path, int error, bool more) override;

    void entry_begin(const std::string& path, int64_t done, int64_t total) override;
    tp::ops::Answer confirm(const tp::ops::DeleteQuestion& question) override;
    bool continue_after_error(const std::string& path, int error) override;

    // For other kinds of work: the current names and the two gauges (0..100).
    void set_file(const wxString& source, const wxString& target);
    void set_progress(int file_percent, int total_percent);
    // The user confirmed Cancel.
    bool cancelled() const { return !running_; }

  private:
    void on_cancel(wxCommandEvent& event);
    void pump(bool force);

    bool running_ = true;
    bool asking_ = false;
    bool* enable_delete_ = nullptr;
    wxStaticText* to_ = nullptr;
    wxStaticText* file_ = nullptr;
    wxStaticText* speed_ = nullptr;
    wxStaticText* left_ = nullptr;
    CGaugeMsgHook* file_gauge_ = nullptr;
    CGaugeMsgHook* total_gauge_ = nullptr;
    std::chrono::steady_clock::time_point last_pump_{};
    std::unique_ptr<wxWindowDisabler> disabler_; // from the first yield while shown until Destroy
};
