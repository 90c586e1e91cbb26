// The application module started in the test process, with a home, store, data and temporary
// folder of its own.
#pragma once

#include <wx/app.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "app/tarvel_module.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace tp::test {

struct ModuleSandbox {
    TempDir dir;
    ScopedEnv env;
    ModuleSandbox() {
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "tmp");
        env.set("HOME", (dir / "home").string());
        env.set("XDG_CONFIG_HOME", (dir / "config").string());
        env.set("XDG_DATA_HOME", (dir / "data").string());
        env.set("TMPDIR", (dir / "tmp").string());
    }
};

// Runs the start-up stages with `cmd`; the module is stopped again by stop_module().
inline std::unique_ptr<wxTarvelModule> start_module(tp::engine::CommandLine cmd = {}) {
    auto m = std::make_unique<wxTarvelModule>();
    set_module(m.get());
    m->set_command_line(std::move(cmd));
    if (!m->OnInit()) {
        m->OnExit();
        set_module(nullptr);
        return nullptr;
    }
    return m;
}

inline void stop_module(std::unique_ptr<wxTarvelModule>& m) {
    if (wxWindow* top = wxTheApp->GetTopWindow()) top->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    pump(50);
    m->OnExit();
    set_module(nullptr);
    m.reset();
}

} // namespace tp::test
