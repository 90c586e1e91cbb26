// CSetupCommands: the settings commands, a stage of the application's command route
// (app/app.h): `wxID_PREFERENCES` opens the settings dialog (CTarvelSetupDialog) and
// `save_config` exports the options into a file. User-interface thread only.
#pragma once

#include <wx/event.h>

class CSetupCommands : public wxEvtHandler {
  public:
    CSetupCommands();

  private:
    void OnPreferences(wxCommandEvent&);
    void OnExport(wxCommandEvent&);
};
