// CTarvelMenuHandler_Frame: the frame's menu handler, second in the route of CCommandRouter (the
// frame holds it; it is not pushed on the frame, so that it reaches nothing of the frame's own).
// It carries out the shell commands that act on the frame itself: `view_fullscreen`, `statusbar`,
// and the special-folder menu `folder` with its entries "menu0".."menu19".
#pragma once

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <functional>

class CTarvelMenuHandler_Frame : public wxEvtHandler {
  public:
    // `open_folder` opens a folder chosen in the special-folder menu in the active pane.
    CTarvelMenuHandler_Frame(wxFrame* frame, std::function<void(const wxString&)> open_folder);

  private:
    void OnFullscreen(wxCommandEvent&);
    void OnUpdateFullscreen(wxUpdateUIEvent&);
    void OnStatusbar(wxCommandEvent&);
    void OnUpdateStatusbar(wxUpdateUIEvent&);
    void OnFolderMenu(wxCommandEvent&);
    void OnSpecialFolder(wxCommandEvent&);
    void OnUpdateSpecialFolder(wxUpdateUIEvent&);

    wxFrame* frame_;
    std::function<void(const wxString&)> open_folder_;
};
