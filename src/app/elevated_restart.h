// CElevatedRestart: the program started again with administrator rights, followed until that copy
// runs. The main window hides meanwhile (the desktop's authentication dialog is what the user
// sees); once the elevated copy has started, the main window gets `exitnow`; when the user
// dismisses the authentication the window comes back as it was, and when the start fails or is
// refused it comes back with a message. The program never ends before the new copy runs.
// User-interface thread only.
#pragma once

#include <wx/timer.h>

#include <string>
#include <vector>

#include "platform/desktop.h"

class CElevatedRestart : public wxEvtHandler {
  public:
    CElevatedRestart();
    ~CElevatedRestart() override;

    // Starts `argv` elevated; false when it could not even be started (the message is shown).
    bool Start(const std::vector<std::string>& argv);
    // While the authentication is under way.
    bool Pending() const { return timer_.IsRunning(); }

  private:
    void OnTimer(wxTimerEvent&);
    void Failed(const wxString& reason);

    tp::platform::ElevatedStart start_;
    wxString program_;
    wxTimer timer_;
};
