// CPlainFrame: the main window until the frame with the panes takes its place. It shows the main
// menu bar of dp.xrc, the plain layer of the function-key bar and a status bar, installs the
// program's accelerator table, and hosts the command route (CCommandRouter with the frame's menu
// handler), so that every command travels the same road it will travel in the full frame.
#pragma once

#include <wx/frame.h>

#include "app/command_router.h"
#include "app/frame_menu_handler.h"
#include "app/key_bar.h"

class wxTarvelModule;

class CPlainFrame : public wxFrame {
  public:
    explicit CPlainFrame(wxTarvelModule& module);
    ~CPlainFrame() override;

    CCommandRouter& router() { return *router_; }
    CKeyBar* key_bar() { return key_bar_; }

  private:
    void OnClose(wxCloseEvent& event);

    CCommandRouter* router_;
    CTarvelMenuHandler_Frame* menu_handler_;
    CKeyBar* key_bar_;
};
