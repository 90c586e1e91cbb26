// wxIdleOnceEvtHandler: runs queued work once, at the program's first idle time after start-up.
#pragma once

#include <wx/app.h>
#include <wx/event.h>

#include <functional>
#include <vector>

class wxIdleOnceEvtHandler : public wxEvtHandler {
  public:
    // Listens to the idle events of `app` until it has run its work.
    explicit wxIdleOnceEvtHandler(wxAppConsole* app);
    ~wxIdleOnceEvtHandler() override;

    void add(std::function<void()> work) { work_.push_back(std::move(work)); }

  private:
    void OnIdle(wxIdleEvent& event);

    wxAppConsole* app_;
    bool bound_ = true;
    std::vector<std::function<void()>> work_;
};
