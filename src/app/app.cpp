/*
 * Runs the application's life. OnInit creates and registers the module, lets the toolkit parse the
 * command line, and returns early when only the usage was printed. Otherwise it creates the three
 * command handlers, runs the module's start-up and queues a one-time flush of the store for the
 * first idle moment. TryBefore puts the favourites, the tool range and the three command handlers
 * ahead of the toolkit's own handling. The destructor works in reverse: the idle handler goes
 * first, then the registration, then the module.
 */
#include "app/app.h"

#include <cstdio>

#include "app/idle_once_handler.h"
#include "app/net_commands.h"
#include "app/setup_commands.h"
#include "app/shell_commands.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"

App::App() = default;

App::~App() {
    if (module_) module_->log_marker("dtor1");
    idle_once_.reset();
    if (module_) module_->log_marker("dtor2");
    // The registered module pointer is cleared before the module is deleted, so code that checks
    // has_module never reaches a freed object.
    set_module(nullptr);
    delete module_;
}

bool App::OnInit() {
    module_ = new wxTarvelModule;
    set_module(module_);
    // The toolkit parses the command line here (OnInitCmdLine, OnCmdLineParsed).
    if (!wxApp::OnInit()) return false;
    // When the usage was printed, OnInit still reports success so that the toolkit goes on to
    // OnRun, which then returns 0 without entering the main loop.
    if (help_shown_) return true;
    shell_ = std::make_unique<CShellCommands>();
    net_ = std::make_unique<CNetCommands>();
    setup_ = std::make_unique<CSetupCommands>();
    // If the module's start-up fails, its exit stage still runs before the application gives up.
    if (!module_->OnInit()) {
        module_->OnExit();
        return false;
    }
    idle_once_ = std::make_unique<wxIdleOnceEvtHandler>(this);
    // What the load stage wrote (first run, the day's first start) reaches the disk even if
    // this run ends abnormally.
    idle_once_->add([this] {
        if (module_->store()) module_->store()->flush();
    });
    return true;
}

int App::OnRun() { return help_shown_ ? 0 : wxApp::OnRun(); }

int App::OnExit() {
    if (module_) module_->OnExit();
    return wxApp::OnExit();
}

void App::OnInitCmdLine(wxCmdLineParser& parser) {
    tp::engine::describe_command_line(parser);
    parser.SetSwitchChars("-");
}

bool App::OnCmdLineParsed(wxCmdLineParser& parser) {
    module_->set_command_line(tp::engine::evaluate_command_line(parser));
    return true;
}

bool App::OnCmdLineHelp(wxCmdLineParser& parser) {
    std::fputs(parser.GetUsageString().utf8_str(), stdout);
    help_shown_ = true;
    return true;
}

bool App::TryBefore(wxEvent& event) {
    if (has_module()) {
        if (wxEvtHandler* favorites = module().favorites_handler(); favorites && favorites->ProcessEventLocally(event))
            return true;
        if (event.GetEventType() == wxEVT_MENU) {
            if (auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kDllToolRange, event.GetId())) {
                // A command in the tool range is reported as taken even when its index is past the
                // loaded tools, so a stale tool command does nothing and travels no further.
                if (static_cast<size_t>(*index) < module().tools().tools().size()) module().tools().run(*index, false);
                return true;
            }
        }
    }
    // These handlers stay null until OnInit creates them, and they are never created when the
    // usage was shown, so the null checks are needed.
    if (shell_ && shell_->ProcessEventLocally(event)) return true;
    if (net_ && net_->ProcessEventLocally(event)) return true;
    if (setup_ && setup_->ProcessEventLocally(event)) return true;
    return wxApp::TryBefore(event);
}
