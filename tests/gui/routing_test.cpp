// The command route of CCommandRouter, with handlers that record what reached them.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "gui/gui_test_support.h"

namespace {

// An id above wxID_HIGHEST cannot collide with stock ids.
constexpr int kCommand = wxID_HIGHEST + 77;

// Records the name of each stage an event reaches. The stage named taker handles the event; every
// other stage skips it so it travels on. An empty taker lets the event reach every stage.
struct Recorder {
    std::vector<std::string> seen;
    std::string taker; // the stage that takes the command

    // Binds a recording handler for menu and update-UI events of kCommand on `h`.
    void watch(wxEvtHandler* h, const std::string& name) {
        h->Bind(wxEVT_MENU, [this, name](wxCommandEvent& e) { record(name, e); }, kCommand);
        h->Bind(wxEVT_UPDATE_UI, [this, name](wxUpdateUIEvent& e) { record(name, e); }, kCommand);
    }
    void record(const std::string& name, wxEvent& e) {
        seen.push_back(name);
        // Skip(true) tells wxWidgets to keep propagating; Skip(false) stops the route at this
        // stage.
        e.Skip(name != taker);
    }
};

// A frame holding a viewer panel, a panes panel with one pane, and an unrelated panel, plus two
// free handlers for the menu and document stages. A CCommandRouter is pushed onto the frame.
class Routing : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "routing");
        viewer = new wxPanel(frame);
        panes = new wxPanel(frame);
        pane = new wxPanel(panes);
        other = new wxPanel(frame);
        menu_handler = std::make_unique<wxEvtHandler>();
        doc_manager = std::make_unique<wxEvtHandler>();
        rec.watch(viewer, "viewer");
        rec.watch(menu_handler.get(), "menu");
        rec.watch(pane, "pane");
        rec.watch(panes, "panes");
        rec.watch(frame, "frame");
        rec.watch(doc_manager.get(), "doc");
        // The application outlives the test: its handlers are unbound again in TearDown.
        wxTheApp->Bind(wxEVT_MENU, &Routing::OnApp, this, kCommand);
        wxTheApp->Bind(wxEVT_UPDATE_UI, &Routing::OnApp, this, kCommand);
        router = new CCommandRouter(frame);
        router->set_viewer_panel(viewer);
        router->set_menu_handler(menu_handler.get());
        // The callable gives the active pane at routing time; the tests later make it return
        // nullptr.
        router->set_panes(panes, [this] { return pane; });
        router->set_doc_manager(doc_manager.get());
        // Pushed first in the frame's handler chain, the router sees events before the frame's own
        // handlers.
        frame->PushEventHandler(router);
    }
    void TearDown() override {
        wxTheApp->Unbind(wxEVT_MENU, &Routing::OnApp, this, kCommand);
        wxTheApp->Unbind(wxEVT_UPDATE_UI, &Routing::OnApp, this, kCommand);
        // Pops the router and deletes it, since true is passed, before the frame is destroyed. The
        // pump lets the deferred destruction finish.
        frame->PopEventHandler(true);
        frame->Destroy();
        tp::test::pump(20);
    }

    void OnApp(wxEvent& e) { rec.record("app", e); }

    std::vector<std::string> send_command(wxWindow* from) {
        rec.seen.clear();
        wxCommandEvent e(wxEVT_MENU, kCommand);
        e.SetEventObject(from);
        // From the frame this starts at the router. From the other panel, the command event
        // propagates up to the frame, where the router takes it.
        from->GetEventHandler()->ProcessEvent(e);
        return rec.seen;
    }
    std::vector<std::string> send_update() {
        rec.seen.clear();
        wxUpdateUIEvent e(kCommand);
        frame->GetEventHandler()->ProcessEvent(e);
        return rec.seen;
    }

    Recorder rec;
    wxFrame* frame = nullptr;
    wxPanel *viewer = nullptr, *panes = nullptr, *pane = nullptr, *other = nullptr;
    std::unique_ptr<wxEvtHandler> menu_handler, doc_manager;
    CCommandRouter* router = nullptr;
};

using Order = std::vector<std::string>;

} // namespace

TEST_F(Routing, EveryStageOnceInOrder) {
    const Order all = {"viewer", "menu", "pane", "panes", "frame", "doc", "app"};
    EXPECT_EQ(send_command(frame), all);
    EXPECT_EQ(send_update(), all);
    // A command sent by a child window that is not a stage (a key bar) takes the same road once.
    EXPECT_EQ(send_command(other), all);
}

TEST_F(Routing, TheFirstStageThatTakesItEndsTheRoute) {
    rec.taker = "viewer";
    EXPECT_EQ(send_command(frame), (Order{"viewer"}));
    // With the viewer panel hidden the same command reaches the pane.
    viewer->Hide();
    rec.taker = "pane";
    EXPECT_EQ(send_command(frame), (Order{"menu", "pane"}));
    rec.taker = "frame";
    EXPECT_EQ(send_command(frame), (Order{"menu", "pane", "panes", "frame"}));
    rec.taker = "doc";
    EXPECT_EQ(send_update(), (Order{"menu", "pane", "panes", "frame", "doc"}));
}

TEST_F(Routing, WithoutPanesOrActivePaneTheirStagesAreSkipped) {
    viewer->Hide();
    // No active pane skips the pane stage but keeps the panes stage. Null panes, menu handler and
    // document manager skip those stages, leaving frame and app.
    router->set_panes(panes, [] { return nullptr; });
    EXPECT_EQ(send_command(frame), (Order{"menu", "panes", "frame", "doc", "app"}));
    router->set_panes(nullptr, nullptr);
    router->set_menu_handler(nullptr);
    router->set_doc_manager(nullptr);
    EXPECT_EQ(send_command(frame), (Order{"frame", "app"}));
}
