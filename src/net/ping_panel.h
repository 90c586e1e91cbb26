// CPingPanel: the content of the ping dialog, made from the resource panel "panel_ping": the host
// combo box `edit0` with the hosts entered before (settings list "/Settings/Ping", most recent
// first, at most 25), the start button `wxID_APPLY`, the request count `edit1` with its spin
// button `spin` (1 to 3600), and the report list `list` (one column, "Status").
//
// The start button, or Enter in the host or count box, takes the values, remembers the host and
// starts a wxPingThread unless one runs. Its report lines arrive as wxPingEvent: each becomes a
// new row, selected and scrolled into view. While a thread runs the inputs and the start button
// are disabled. The thread pointer is read and written only under the panel's lock; the thread
// clears it when it ends. StopThread() (also run by the destructor) asks the thread to end and
// waits for it. User-interface thread only, except ThreadEnded().
#pragma once

#include <wx/panel.h>

#include <mutex>

class wxListCtrl;
class wxPingEvent;
class wxPingThread;
class wxSpinEvent;
class wxUpdateUIEvent;

class CPingPanel : public wxPanel {
  public:
    static constexpr int kMinCount = 1, kMaxCount = 3600, kDefaultCount = 5;
    static constexpr size_t kHistorySize = 25;
    static constexpr const char* kHistoryKey = "/Settings/Ping";

    explicit CPingPanel(wxWindow* parent);
    ~CPingPanel() override;
    // False when the resource panel is missing.
    bool IsOk() const { return list_ != nullptr; }

    // Starts a ping with the values shown (the start button). False when the values are not
    // valid (the validator said why), a thread runs already, or the thread could not be made.
    bool StartPing();
    bool IsRunning() const;
    // Asks a running thread to end and waits until it has.
    void StopThread();
    // Called by the thread as it ends.
    void ThreadEnded(wxPingThread* thread);

  private:
    void OnStart(wxCommandEvent&);
    void OnPing(wxPingEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnUpdateInputs(wxUpdateUIEvent& event);
    // After the thread ended: the inputs come back and the host box takes the focus.
    void OnThreadGone();
    void RememberHost(const wxString& host);

    wxListCtrl* list_ = nullptr;
    wxString host_ = "localhost";
    int count_ = kDefaultCount;
    mutable std::mutex lock_;
    wxPingThread* thread_ = nullptr; // guarded by lock_
};
