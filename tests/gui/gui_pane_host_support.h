// A pane pair for the GUI tests of the prompt, the favourites and the user menu: a frame with the
// main menu bar, the program's keys, a panel standing for the active pane and the prompt, and the
// application's stage of the route as App has it. It makes itself the active pane pair and the top
// window.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resources/accelerators.h"
#include "app/favorites.h"
#include "app/pane_host.h"
#include "app/prompt.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "gui/gui_module_support.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace tp::test {

// The application's stage of the route, as App offers it: the favourites and what is chained to them.
class AppStage : public wxEvtHandler {
  protected:
    bool TryBefore(wxEvent& event) override {
        wxEvtHandler* first = has_module() ? module().favorites_handler() : nullptr;
        return (first && first->ProcessEventLocally(event)) || wxEvtHandler::TryBefore(event);
    }
};

// A frame with the main menu bar, the program's keys, a panel standing for the active pane and the
// prompt; it is the active pane pair.
class HostFrame : public wxFrame, public CPaneHost {
  public:
    HostFrame() : wxFrame(nullptr, wxID_ANY, "prompt", wxDefaultPosition, wxSize(900, 400)) {
        if (wxMenuBar* bar = wxXmlResource::Get()->LoadMenuBar("menubar")) {
            if (CFavorites* favorites = CFavorites::Get()) favorites->RebuildMenu(bar);
            SetMenuBar(bar);
        }
        SetAcceleratorTable(tp::app::to_accelerator_table(tp::engine::build_accelerator_table(tp::app::command_ids(), false)));
        pane = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        prompt = CPrompt::Load(this, this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        if (prompt) sizer->Add(prompt, 0, wxEXPAND);
        SetSizer(sizer);
        for (const char* name : {"mkdir", "disk_label"})
            Bind(wxEVT_MENU, [this, name](wxCommandEvent&) { sent.push_back(name); }, tp::app::command_id(name));
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { sent.push_back("exit"); }, wxID_EXIT);
        PushEventHandler(new AppStage);
        SetActive(this);
        wxTheApp->SetTopWindow(this);
        Show();
    }
    ~HostFrame() override { PopEventHandler(true); }

    wxString HostPaneFolder(bool active) const override { return folders[active ? 0 : 1]; }
    bool HostPaneOnDisk(bool) const override { return true; }
    bool HostOpenFolder(const wxString& path) override {
        opened.push_back(path);
        folders[0] = path;
        if (prompt) prompt->SetFolder(path);
        return true;
    }
    wxString HostFocusedName() const override { return focused; }
    void HostFocusPane() override { pane->SetFocus(); }
    CPrompt* HostPrompt() override { return prompt; }
    wxWindow* HostWindow() override { return this; }

    void SetFolders(const std::filesystem::path& active, const std::filesystem::path& other) {
        folders[0] = wxString::FromUTF8(active.string());
        folders[1] = wxString::FromUTF8(other.string());
        prompt->SetFolder(folders[0]);
    }

    wxPanel* pane = nullptr;
    CPrompt* prompt = nullptr;
    wxString folders[2]; // active, other
    wxString focused;
    std::vector<wxString> opened;
    std::vector<wxString> sent;
};

// The module running in a sandbox, its main window replaced by a HostFrame whose active pane
// shows "home/work" of the sandbox and whose other pane shows "other". Every modal dialog must be
// answered by the test.
class PaneHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = start_module();
        ASSERT_TRUE(module_);
        if (wxWindow* plain = wxTheApp->GetTopWindow()) plain->Destroy();
        frame = new HostFrame;
        ASSERT_NE(frame->prompt, nullptr);
        std::filesystem::create_directories(box.dir / "home/work/sub");
        std::filesystem::create_directories(box.dir / "other");
        frame->SetFolders(box.dir / "home/work", box.dir / "other");
        frame->Raise();
        pump(300);
        // Without a window manager the X server gives the keyboard to the window under the
        // pointer: keys typed while it rests outside the frame would go nowhere.
        wxUIActionSimulator().MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(40, 40));
        pump(100);
    }
    void TearDown() override {
        EXPECT_EQ(dialogs.unexpected, 0) << (dialogs.titles.empty() ? "" : dialogs.titles.front());
        if (module_) stop_module(module_);
    }
    static wxString path(const std::filesystem::path& p) { return wxString::FromUTF8(p.string()); }

    ModuleSandbox box;
    ModalDialogs dialogs;
    std::unique_ptr<wxTarvelModule> module_;
    HostFrame* frame = nullptr;
};

// The content of a file a started program writes, once it is there (empty after five seconds).
inline std::string wait_for_file(const std::filesystem::path& p) {
    for (int i = 0; i < 100 && (!std::filesystem::exists(p) || std::filesystem::file_size(p) == 0); ++i) pump(50);
    pump(100);
    return std::filesystem::exists(p) ? read_file(p) : std::string();
}

} // namespace tp::test
