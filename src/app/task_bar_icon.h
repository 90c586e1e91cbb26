// CTaskBarIcon: the program's icon in the desktop's tray (status notifier / system tray). It shows
// the resource icon "trayicon" with the application's name as tool tip; its menu is `popup_tray`
// with the tool library's tools added. `window_twinpane` (and a click on the icon) brings the main
// window back, `tray_exit` ends the program; other entries go to the application.
#pragma once

#include <wx/taskbar.h>

class CTaskBarIcon : public wxTaskBarIcon {
  public:
    CTaskBarIcon();
    ~CTaskBarIcon() override;

    // True when the desktop has a tray that can show the icon. Without one, going to the tray
    // minimises instead, so that the window is never out of reach.
    static bool Available();

    // Shows the main window again (restored and raised) and gives up the tray icon.
    static void RestoreMainWindow();

  protected:
    wxMenu* CreatePopupMenu() override;

  private:
    void OnClick(wxTaskBarIconEvent&);
    void OnMenu(wxCommandEvent& event);
};
