// wxPingThread: the ping dialog's worker. It runs the ping (engine/ping_run.h) for one host and
// count and posts each line of the report to its panel as a wxPingEvent. A detached thread: it
// deletes itself when the run ends and, on the way out, clears the panel's thread pointer under
// the panel's lock (CPingPanel::ThreadEnded), after its last event was posted.
#pragma once

#include <wx/thread.h>

#include <string>

#include "platform/stop_event.h"

class CPingPanel;

class wxPingThread : public wxThread {
  public:
    wxPingThread(CPingPanel* panel, std::string host, int count);
    ~wxPingThread() override;

    // Asks the run to end; it sees the request at its next wait, within moments. Called under
    // the panel's lock, which keeps the thread object alive meanwhile.
    void RequestStop() { stop_.request(); }

  protected:
    ExitCode Entry() override;

  private:
    CPingPanel* panel_;
    std::string host_;
    int count_;
    tp::platform::StopEvent stop_;
};
