// A single-document main window started in the test process, for the tests of the frame, its
// bars and panes.
#pragma once

#include <wx/app.h>
#include <wx/event.h>

#include <filesystem>
#include <memory>

#include "app/panel.h"
#include "app/sdi_frame.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "gui/gui_module_support.h"
#include "gui/gui_test_support.h"

namespace tp::test {

// A single-document frame in a sandbox; the tray question is off unless a test turns it on.
struct FrameFixture {
    ModuleSandbox box;
    std::unique_ptr<wxTarvelModule> m;
    CSDIFrame* frame = nullptr;
    CPanel* panel = nullptr;

    FrameFixture() { start(); }
    ~FrameFixture() {
        if (m) tp::test::stop_module(m);
    }
    void start() {
        tp::engine::CommandLine cmd;
        cmd.sdi = true;
        m = tp::test::start_module(cmd);
        if (!m) return;
        m->options().Confirm_EnableTray = false;
        frame = dynamic_cast<CSDIFrame*>(wxTheApp->GetTopWindow());
        panel = frame ? frame->Panel() : nullptr;
        frame->Show();
        pump(200);
    }
    // Closes the frame as the user does (the layout and window state are saved), then stops.
    void close_and_stop() {
        frame->Close();
        pump(100);
        tp::test::stop_module(m);
        frame = nullptr;
        panel = nullptr;
    }
    void command(const char* name) {
        wxCommandEvent e(wxEVT_MENU, tp::app::command_id(name));
        frame->GetEventHandler()->ProcessEvent(e);
    }
    bool checked(const char* name) {
        wxUpdateUIEvent e(tp::app::command_id(name));
        frame->GetEventHandler()->ProcessEvent(e);
        return e.GetChecked();
    }
    std::filesystem::path folder(const std::string& name) {
        std::filesystem::path p = box.dir / name;
        std::filesystem::create_directories(p);
        return p;
    }
};

} // namespace tp::test
