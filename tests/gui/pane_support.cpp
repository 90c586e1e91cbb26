/*
 * Implements the fixture the panes' GUI tests share. The constructor points HOME, the XDG folders
 * and TMPDIR into a scratch folder, writes the optional ini, then starts the application module
 * and hides its main window. open_frame builds a frame laid out like the main one: two panes side
 * by side that know each other, the module's accelerators, and a command router pushed in front of
 * the frame. close_frame tears that frame down, and the destructor calls it before stopping the
 * module. The static helpers send commands straight to a pane's handler, read its rows and cursor,
 * poll while pumping events, and save a window as a PNG.
 */
#include "gui/pane_support.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include <chrono>
#include <stdexcept>

#include "app/command_router.h"
#include "app/pane_pair_host.h"
#include "resources/accelerators.h"
#include "resources/xrc.h"

namespace stdfs = std::filesystem;

namespace tp::test {

// The environment is redirected before the module starts, so whatever it reads or writes at
// start-up lands in the scratch folder. The ini is written before the start for the same reason.
PaneFixture::PaneFixture(const std::string& ini) {
    stdfs::create_directories(dir_ / "home/Documents");
    stdfs::create_directories(dir_ / "tmp");
    env_.set("HOME", (dir_ / "home").string());
    env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.set("TMPDIR", (dir_ / "tmp").string());
    if (!ini.empty()) write_file(dir_ / "home/wxTwinpane.ini", ini);
    module_ = std::make_unique<wxTarvelModule>();
    set_module(module_.get());
    // A failed start throws out of the constructor, so no test body runs against a half-started
    // module.
    if (!module_->OnInit()) throw std::runtime_error("the module did not start");
    // The module's own main window stays out of the way: once shown, its active pane takes the
    // keyboard focus (deferred), and keys meant for the panes under test would go there.
    if (wxWindow* top = wxTheApp->GetTopWindow()) top->Hide();
}

// The test frame goes first, then the module's own top window. Their destroys are deferred, and
// the pump lets them run before OnExit stops the module.
PaneFixture::~PaneFixture() {
    close_frame();
    if (wxWindow* top = wxTheApp->GetTopWindow()) top->Destroy();
    // Clears the application's top-window pointer so it no longer names the window just destroyed.
    wxTheApp->SetTopWindow(nullptr);
    pump(50);
    module_->OnExit();
    set_module(nullptr);
}

void PaneFixture::open_frame(const wxSize& size) {
    close_frame();
    frame = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(0, 0), size);
    // The panes' window holds the two panes, as in the main frame.
    auto* panes = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    left = new CPane(panes, 0);
    right = new CPane(panes, 1);
    attach_pane_commands(left);
    attach_pane_commands(right);
    left->SetOpposite(right);
    right->SetOpposite(left);
    sizer->Add(left, 1, wxEXPAND);
    sizer->Add(right, 1, wxEXPAND);
    panes->SetSizer(sizer);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panes, 1, wxEXPAND);
    frame->SetSizer(top);
    frame->CreateStatusBar();
    // The program's keys and command route, as the main frame has them.
    frame->SetAcceleratorTable(tp::app::to_accelerator_table(module_->accelerators()));
    auto* router = new CCommandRouter(frame);
    // The callback answers the right pane only while it exists and is active, and the left pane
    // otherwise.
    router->set_panes(panes, [this] { return right && right->IsActive() ? right : left; });
    // Pushed in front of the frame's own handler, so menu and accelerator events reach the router
    // first.
    frame->PushEventHandler(router);
    frame->Show();
    frame->Layout();
    left->Activate();
    // The left pane starts active, and the pump lets layout and focus settle before the test acts.
    pump(200);
}

void PaneFixture::close_frame() {
    // Does nothing without a frame, so open_frame and the destructor can both call it.
    if (!frame) return;
    // A pushed handler has to come off before its frame goes; true deletes the router with it.
    frame->PopEventHandler(true);
    frame->Destroy();
    frame = nullptr;
    // The panes die with the frame, so their pointers are cleared.
    left = right = nullptr;
    pump(50);
}

// Propagation is stopped for this call and its old level is restored afterwards, so the event
// stays with the pane's own handler chain. The answer tells whether some handler took the event.
bool PaneFixture::command(CPane* pane, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(pane);
    const int level = e.StopPropagation();
    const bool taken = pane->GetEventHandler()->ProcessEventLocally(e);
    e.ResumePropagation(level);
    // A short pump lets events that the command posted run before the caller checks.
    pump(20);
    return taken;
}

bool PaneFixture::command(CPane* pane, const char* name) {
    return command(pane, tp::app::command_id(name));
}

// The order is the doc's row order; in a folder the first row is "..".
std::vector<std::string> PaneFixture::rows(CPane* pane) {
    std::vector<std::string> out;
    const auto& doc = pane->GetDoc();
    for (size_t r = 0; r < doc.rows(); ++r)
        out.push_back(doc.at_row(r).name());
    return out;
}

std::string PaneFixture::cursor_name(CPane* pane) {
    const auto* item = pane->GetCurrentItem();
    return item ? item->name() : std::string();
}

// The deadline is checked only after a failed check, so a condition that already holds answers
// true at once, even with ms 0.
bool PaneFixture::wait_until(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pump(20);
    }
    return true;
}

// The refresh, update and pump let the window paint before its pixels are read.
std::string PaneFixture::screenshot(wxWindow* window, const std::string& name) {
    window->Refresh();
    window->Update();
    pump(150);
    // GTK only. A window with no GdkWindow yet gives an empty answer.
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gdk) return {};
    const int w = gdk_window_get_width(gdk), h = gdk_window_get_height(gdk);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk, 0, 0, w, h);
    if (!pixbuf) return {};
    const stdfs::path folder = stdfs::path(TP_BINARY_DIR) / "shots";
    stdfs::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    const bool ok = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    // The pixbuf is released whether or not the save worked.
    g_object_unref(pixbuf);
    return ok ? path : std::string();
}

} // namespace tp::test
