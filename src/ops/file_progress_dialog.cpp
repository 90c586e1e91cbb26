/*
 * Shows and drives work that runs on the user-interface thread and calls back into this dialog.
 * Each callback updates labels or gauges, and pump() then repaints and yields to the event loop so
 * that the Cancel button and the close box can reach on_cancel. running_ is the single stop flag.
 * on_cancel, a Cancel answer to a question or a refused continue clears it, and the work reads it
 * through running() or cancelled(). Every question is a modal box parented to this dialog.
 */
#include "ops/file_progress_dialog.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "engine/catalogue.h"
#include "ops/confirm_dialog.h"
#include "ops/gauge_msg_hook.h"
#include "ops/engine/op_texts.h"
#include "panes/dialog_placement.h"

using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::ops::Answer;

namespace {

wxString with_colon(int id) {
    return catalogue_text(id) + ":";
}

wxString app_name() {
    // Falls back to a fixed name when no application object exists.
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("wxTwinpane");
}

} // namespace

CDPFileProgressDialog::CDPFileProgressDialog(wxWindow* parent, tp::ops::OperationKind kind,
                                             const wxString& subtitle, bool has_total)
    : wxDialog(parent, wxID_ANY, catalogue_text(kMsgProgress), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, tp::ops::progress_title(kind));
    title->SetFont(title->GetFont().Bold());
    top->Add(title, 0, wxALL, 6);
    top->Add(new wxStaticText(this, wxID_ANY, subtitle), 0, wxLEFT | wxRIGHT, 6);
    // Two columns, labels on the left and growing values on the right (column 1); 4 and 6 are the
    // vertical and horizontal gaps.
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, with_colon(kMsgCopyTo)));
    // A fixed 420-pixel width with a middle ellipsis keeps long paths from resizing the dialog on
    // every file.
    to_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, -1),
                           wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    grid->Add(to_, 1, wxEXPAND);
    // An empty cell under the "To:" label puts the current file name in the value column below the
    // target.
    grid->AddSpacer(0);
    file_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, -1),
                             wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    grid->Add(file_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, with_colon(kMsgCopyFileProgress)), 0, wxALIGN_CENTER_VERTICAL);
    file_gauge_ = new CGaugeMsgHook(this);
    grid->Add(file_gauge_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, with_colon(has_total ? kMsgCopyTotalProgress : kMsgCopyProgress)), 0, wxALIGN_CENTER_VERTICAL);
    total_gauge_ = new CGaugeMsgHook(this);
    grid->Add(total_gauge_, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    speed_ = new wxStaticText(this, wxID_ANY, "    " + catalogue_text(kMsgSpeed) + " : ");
    top->Add(speed_, 0, wxLEFT | wxRIGHT, 6);
    left_ = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(left_, 0, wxLEFT | wxRIGHT, 6);
    auto* cancel = new wxButton(this, wxID_CANCEL);
    top->Add(cancel, 0, wxALIGN_CENTER | wxALL, 6);
    cancel->Bind(wxEVT_BUTTON, &CDPFileProgressDialog::on_cancel, this);
    // Closing routes through the same confirmation as Cancel and never destroys the dialog itself;
    // once running_ is false the close is ignored.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        wxCommandEvent e;
        on_cancel(e);
    });
    SetSizerAndFit(top);
    tp::panes::centre_over_pane(this);
}

void CDPFileProgressDialog::on_cancel(wxCommandEvent&) {
    // asking_ keeps a second question from opening while the first is shown, and nothing is asked
    // once the work has stopped.
    if (!running_ || asking_) return;
    asking_ = true;
    int answer = wxMessageBox(catalogue_text(kMsgReallyCancel), app_name(), wxYES_NO | wxICON_QUESTION, this);
    asking_ = false;
    if (answer == wxYES) running_ = false;
}

void CDPFileProgressDialog::pump(bool force) {
    auto now = std::chrono::steady_clock::now();
    // Calls within 40 ms of the last yield return at once, which matters with thousands of small
    // files; a forced call always goes through.
    if (!force && now - last_pump_ < std::chrono::milliseconds(40)) return;
    last_pump_ = now;
    // last_pump_ is updated even while hidden, so the throttle also counts calls made before
    // Show().
    if (!IsShown()) return;
    // Only this dialog takes input meanwhile: the rest of the program waits for the work. The
    // other windows are disabled once for the whole run rather than around each yield (as
    // SafeYieldFor does): the toolkit redraws a window each time it is disabled or enabled, which
    // made a copy of thousands of small files crawl at a file or two a second.
    if (!disabler_) disabler_ = std::make_unique<wxWindowDisabler>(this);
    Update();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_THREAD);
}

bool CDPFileProgressDialog::Destroy() {
    disabler_.reset();
    return wxDialog::Destroy();
}

bool CDPFileProgressDialog::running() {
    // Each poll may yield, so events, Cancel included, are handled between chunks of work.
    pump(false);
    return running_;
}

void CDPFileProgressDialog::set_file(const wxString& source, const wxString& target) {
    to_->SetLabel(target);
    file_->SetLabel(source);
    // Forced, so each new file name is shown even inside the 40 ms window.
    pump(true);
}

void CDPFileProgressDialog::set_progress(int file_percent, int total_percent) {
    // No yield here; the gauges clamp to their range, and the values appear at the next pump.
    file_gauge_->SetValue(file_percent);
    total_gauge_->SetValue(total_percent);
}

void CDPFileProgressDialog::file_begin(const std::string& source_path, const std::string& target_path, int64_t) {
    set_file(wxString::FromUTF8(source_path), wxString::FromUTF8(target_path));
}

void CDPFileProgressDialog::progress(tp::ops::ProgressMeter& meter) {
    set_progress(meter.file_percent(), meter.total_percent());
    double speed = meter.speed();
    // The speed is shown only when positive, so a zero reading keeps the previous line.
    if (speed > 0) speed_->SetLabel("    " + catalogue_text(kMsgSpeed) + " : " + wxFileName::GetHumanReadableSize(
                                                                                 wxULongLong(static_cast<unsigned long long>(speed))) + "/s");
    double left = meter.seconds_left();
    if (left >= 0) {
        // Rounds to whole seconds and writes minutes:seconds, e.g. 125.6 gives 126, shown as 2:06;
        // a negative estimate leaves the old text.
        long s = static_cast<long>(left + 0.5);
        left_->SetLabel(wxString::Format(_("Time left: %ld:%02ld"), s / 60, s % 60));
    }
}

Answer CDPFileProgressDialog::ask_overwrite(const tp::ops::OverwriteQuestion& q) {
    to_->SetLabel(wxString::FromUTF8(q.target_path) +
                  wxString::Format(" (%lld)", static_cast<long long>(q.target.size)));
    file_->SetLabel(wxString::FromUTF8(q.source_path));
    Answer a = CConfirmDialog::ask_overwrite(this, q);
    // Cancel in the overwrite question stops the whole run, not just this file.
    if (a == Answer::Cancel) running_ = false;
    return a;
}

bool CDPFileProgressDialog::continue_after_failure(const std::string& source_path, int error) {
    wxString text = tp::ops::copy_failure_question(wxString::FromUTF8(source_path), error);
    bool go_on = wxMessageBox(text, app_name(), wxOK | wxCANCEL | wxICON_ERROR, this) == wxOK;
    if (!go_on) running_ = false;
    return go_on;
}

bool CDPFileProgressDialog::continue_after_delete_failure(const std::string& source_path, int, bool more) {
    wxString path = wxString::FromUTF8(source_path);
    // With nothing left after this entry the error is only reported, and the answer is true.
    if (!more) {
        wxMessageBox(wxString::Format(_("Error deleting %s"), path), app_name(), wxOK | wxICON_ERROR, this);
        return true;
    }
    bool go_on = wxMessageBox(wxString::Format(_("Error deleting %s. Continue ?"), path), app_name(),
                              wxOK | wxCANCEL | wxICON_ERROR, this) == wxOK;
    if (!go_on) running_ = false;
    return go_on;
}

void CDPFileProgressDialog::entry_begin(const std::string& path, int64_t done, int64_t total) {
    file_->SetLabel(wxString::FromUTF8(path));
    // The percentage of entries done: 3 of 12 gives 25, and with no total it shows 100; the file
    // gauge is set full for each entry.
    int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    set_progress(100, percent);
    pump(false);
}

Answer CDPFileProgressDialog::confirm(const tp::ops::DeleteQuestion& q) {
    // With the setting off, every delete question answers Yes without asking.
    if (enable_delete_ && !*enable_delete_) return Answer::Yes;
    file_->SetLabel(wxString::FromUTF8(q.path));
    // always starts true and the dialog may clear it; a cleared box turns the caller's setting
    // off, and nothing here turns it back on.
    bool always = true;
    Answer a = CConfirmDialog::ask_delete(this, tp::ops::delete_question_text(q) + "\n" + wxString::FromUTF8(q.path),
                                          &always);
    if (enable_delete_ && !always) *enable_delete_ = false;
    if (a == Answer::Cancel) running_ = false;
    return a;
}

bool CDPFileProgressDialog::continue_after_error(const std::string& path, int) {
    bool go_on = wxMessageBox(wxString::Format(_("Error deleting %s\n\nContinue ?"), wxString::FromUTF8(path)),
                              app_name(), wxYES_NO | wxICON_ERROR, this) == wxYES;
    if (!go_on) running_ = false;
    return go_on;
}
