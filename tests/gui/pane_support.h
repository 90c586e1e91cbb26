// The panes' GUI tests: the application module started in this process with a home, store and
// temporary folder of its own, and a frame holding a left and a right pane.
#pragma once

#include <wx/frame.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/tarvel_module.h"
#include "gui/gui_test_support.h"
#include "panes/pane.h"
#include "support/test_env.h"

namespace tp::test {

class PaneFixture {
  public:
    // Starts the module; `ini` is written as the home folder's wxTwinpane.ini first when given.
    explicit PaneFixture(const std::string& ini = {});
    ~PaneFixture();

    // Creates the frame with both panes (destroying earlier ones, which saves their state).
    void open_frame(const wxSize& size = wxSize(1000, 600));
    void close_frame();

    wxTarvelModule& module() { return *module_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    CPane* left = nullptr;
    CPane* right = nullptr;
    wxFrame* frame = nullptr;

    // Sends a command to a pane as the router does.
    static bool command(CPane* pane, int id);
    static bool command(CPane* pane, const char* name);
    // The names of the pane's rows in display order.
    static std::vector<std::string> rows(CPane* pane);
    static std::string cursor_name(CPane* pane);
    // Pumps events until `done` holds or `ms` pass; answers `done()`.
    static bool wait_until(const std::function<bool()>& done, int ms = 3000);
    // Writes a PNG of the window as it is on the screen into the build folder (shots/NAME.png);
    // answers the path, empty when the screen could not be read.
    static std::string screenshot(wxWindow* window, const std::string& name);

  private:
    TempDir dir_;
    ScopedEnv env_;
    std::unique_ptr<wxTarvelModule> module_;
};

} // namespace tp::test
