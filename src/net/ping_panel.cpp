/*
 * Runs the ping panel. It loads the resource layout, binds the host and count boxes to host_ and
 * count_ through validators, and starts a wxPingThread. The thread posts wxPingEvent lines, which
 * become list rows, and calls ThreadEnded() as it finishes. thread_ is the only state shared with
 * the worker, and the mutex guards it. ThreadEnded() clears it and queues OnThreadGone() on the
 * user-interface thread. StopThread() asks for a stop, then polls until the pointer is clear. Host
 * history is read from and written to the settings store, most recent first.
 */
#include "net/ping_panel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valnum.h>
#include <wx/valtext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <vector>

#include "engine/app_context.h"
#include "engine/settings_store.h"
#include "net/ping_event.h"
#include "net/ping_thread.h"
#include "resources/xrc.h"

wxDEFINE_EVENT(wxEVT_PING, wxPingEvent);

namespace {

// Returns an empty list when there is no context or no store.
std::vector<wxString> load_history() {
    std::vector<wxString> hosts;
    if (tp::engine::has_context() && tp::engine::context().store()) tp::engine::context().store()->read_list(CPingPanel::kHistoryKey, hosts);
    return hosts;
}

} // namespace

CPingPanel::CPingPanel(wxWindow* parent) {
    // If the resource fails to load or a control is missing, list_ stays null and IsOk() is false;
    // no handler is bound.
    if (!wxXmlResource::Get()->LoadPanel(this, parent, "panel_ping")) return;
    using tp::app::find_control;
    auto* host = find_control<wxComboBox>(this, "edit0");
    auto* count = find_control<wxTextCtrl>(this, "edit1");
    auto* spin = find_control<wxSpinButton>(this, "spin");
    list_ = find_control<wxListCtrl>(this, "list");
    if (!host || !count || !spin || !list_) {
        list_ = nullptr;
        return;
    }
    const std::vector<wxString> hosts = load_history();
    for (const wxString& h : hosts)
        host->Append(h);
    // The most recent host replaces the "localhost" default.
    if (!hosts.empty()) host_ = hosts.front();
    host->SetValidator(wxTextValidator(wxFILTER_EMPTY, &host_));
    wxIntegerValidator<int> count_check(&count_);
    count_check.SetRange(kMinCount, kMaxCount);
    count->SetValidator(count_check);
    spin->SetRange(kMinCount, kMaxCount);
    spin->SetValue(count_);
    list_->AppendColumn(_("Status"), wxLIST_FORMAT_LEFT, list_->FromDIP(500));
    // Pushes host_ and count_ into the controls through their validators.
    TransferDataToWindow();

    Bind(wxEVT_BUTTON, &CPingPanel::OnStart, this, wxID_APPLY);
    host->Bind(wxEVT_TEXT_ENTER, &CPingPanel::OnStart, this);
    count->Bind(wxEVT_TEXT_ENTER, &CPingPanel::OnStart, this);
    spin->Bind(wxEVT_SPIN, &CPingPanel::OnSpin, this);
    Bind(wxEVT_PING, &CPingPanel::OnPing, this);
    for (wxWindow* w : std::initializer_list<wxWindow*>{host, count, spin, FindWindow(wxID_APPLY)})
        if (w) w->Bind(wxEVT_UPDATE_UI, &CPingPanel::OnUpdateInputs, this);
    host->SetFocus();
}

CPingPanel::~CPingPanel() {
    StopThread();
}

bool CPingPanel::StartPing() {
    // Validate() reports bad input through the validators; TransferDataFromWindow() then fills
    // host_ and count_.
    if (IsRunning() || !Validate() || !TransferDataFromWindow()) return false;
    host_.Trim(true).Trim(false);
    RememberHost(host_);
    wxPingThread* failed = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Checked again under the lock, because IsRunning() above released it.
        if (thread_) return false;
        thread_ = new wxPingThread(this, host_.utf8_string(), count_);
        // The thread may end, and clear the pointer, as soon as it runs: it waits for this lock.
        if (thread_->Run() != wxTHREAD_NO_ERROR) {
            failed = thread_;
            thread_ = nullptr;
        }
    }
    if (failed) {
        // Deleted outside the lock; a thread that never ran never calls ThreadEnded().
        delete failed; // never ran: deleted by its maker
        wxLogError("Can't create thread!");
        return false;
    }
    // The inputs go off: the focus goes to the report, where Escape and the arrows still work.
    list_->SetFocus();
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return true;
}

bool CPingPanel::IsRunning() const {
    std::lock_guard<std::mutex> hold(lock_);
    return thread_ != nullptr;
}

void CPingPanel::StopThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!thread_) return;
        thread_->RequestStop();
    }
    // Polls in 5 ms steps; the pointer clears when the worker calls ThreadEnded(), which needs
    // only the lock and not the user-interface thread.
    while (IsRunning())
        wxMilliSleep(5);
}

void CPingPanel::ThreadEnded(wxPingThread* thread) {
    std::lock_guard<std::mutex> hold(lock_);
    // A call from a thread that is no longer the current one is ignored.
    if (thread_ != thread) return;
    thread_ = nullptr;
    // Queued under the lock, while the panel surely lives (a panel going away waits for the
    // pointer to clear, and drops what is still queued for it).
    CallAfter(&CPingPanel::OnThreadGone);
}

void CPingPanel::OnThreadGone() {
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    if (auto* host = tp::app::find_control<wxComboBox>(this, "edit0")) host->SetFocus();
}

void CPingPanel::OnStart(wxCommandEvent&) {
    StartPing();
}

void CPingPanel::OnPing(wxPingEvent& event) {
    // Each line is appended at the end, so rows stay in arrival order.
    const long row = list_->InsertItem(list_->GetItemCount(), event.GetString());
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(row);
}

void CPingPanel::OnSpin(wxSpinEvent& event) {
    // ChangeValue() sends no text event; the validator reads the box only when a ping starts.
    if (auto* count = tp::app::find_control<wxTextCtrl>(this, "edit1"))
        count->ChangeValue(wxString::Format("%d", event.GetPosition()));
}

void CPingPanel::OnUpdateInputs(wxUpdateUIEvent& event) {
    // Disables the inputs and the start button for as long as thread_ is set.
    event.Enable(!IsRunning());
}

void CPingPanel::RememberHost(const wxString& host) {
    std::vector<wxString> hosts = load_history();
    // Removes an exact match and puts the host first, then caps the list at 25. For example, [a,
    // b, c] with host b becomes [b, a, c].
    hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
    hosts.insert(hosts.begin(), host);
    if (hosts.size() > kHistorySize) hosts.resize(kHistorySize);
    if (tp::engine::has_context() && tp::engine::context().store()) tp::engine::context().store()->write_list(kHistoryKey, hosts);
    if (auto* combo = tp::app::find_control<wxComboBox>(this, "edit0")) {
        // Replacing the items clears the box's text, so the host is put back afterwards.
        combo->Set(std::vector<wxString>(hosts.begin(), hosts.end()));
        combo->ChangeValue(host);
    }
}
