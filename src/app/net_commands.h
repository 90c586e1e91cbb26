// CNetCommands: the network tools' commands, a stage of the application's command route
// (app/app.h): `network_ping` (the ping dialog), `network_timesync` (time synchronisation, after
// the elevation check when the clock setter needs administrator rights) and `edit_hosts`
// (/etc/hosts with the desktop's text application). User-interface thread only.
#pragma once

#include <wx/event.h>

class CNetCommands : public wxEvtHandler {
  public:
    CNetCommands();

  private:
    void OnPing(wxCommandEvent&);
    void OnTimeSync(wxCommandEvent&);
    void OnEditHosts(wxCommandEvent&);
};
