// CShellCommands: the application's own command table (the last stage of the command route):
// help and web commands, exit, clearing the temporary and download folders, starting a new
// instance, launching the browser and e-mail client, the search-path dialog, the shutdown
// commands, the elevated restart, the About box, the desktop's tools (updates, network shares,
// formatting and copying disks), and the update handlers that keep "disable0".."disable7" off.
#pragma once

#include <wx/event.h>

class CShellCommands : public wxEvtHandler {
  public:
    CShellCommands();

  private:
    void OnHelpUsage(wxCommandEvent&);
    // F1: the installed documentation in the web browser.
    void OnHelp(wxCommandEvent&);
    void OnWebPage(wxCommandEvent&);
    void OnExit(wxCommandEvent&);
    void OnExitNow(wxCommandEvent&);
    void OnClearTemp(wxCommandEvent&);
    void OnClearDownload(wxCommandEvent&);
    void OnNewInstance(wxCommandEvent&);
    void OnLaunch(wxCommandEvent&);
    void OnFindPath(wxCommandEvent&);
    void OnShutdown(wxCommandEvent&);
    void OnRunAdmin(wxCommandEvent&);
    void OnAbout(wxCommandEvent&);
    void OnDesktopTool(wxCommandEvent&);
    void OnUpdateDisabled(wxUpdateUIEvent&);
    // The site's pages: only with a web-site address.
    void OnUpdateWebPage(wxUpdateUIEvent&);
};
