// App: the application object. It creates the application module, describes and evaluates the
// command line, runs the module's start-up and exit stages, and is the last stage of the command
// route: every event goes first to the favourites, then a command of the "dlltool%d" range runs
// the tool library's tool of that index, then the shell's own commands (CShellCommands), then
// the network tools' (CNetCommands).
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include <memory>

#include "engine/command_line.h"

class CNetCommands;
class CSetupCommands;
class CShellCommands;
class wxIdleOnceEvtHandler;
class wxTarvelModule;

class App : public wxApp {
  public:
    App();
    ~App() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;

  protected:
    bool TryBefore(wxEvent& event) override;

  private:
    wxTarvelModule* module_ = nullptr;
    std::unique_ptr<CShellCommands> shell_;
    std::unique_ptr<CNetCommands> net_;
    std::unique_ptr<CSetupCommands> setup_;
    std::unique_ptr<wxIdleOnceEvtHandler> idle_once_;
    bool help_shown_ = false;
};

wxDECLARE_APP(App);
