// The application module started and stopped in this process, with its own home, store and
// temporary folder: first run, the translated key bar, the menus and the special folders.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "app/key_bar.h"
#include "app/mdi_child.h"
#include "app/mdi_frame.h"
#include "app/panel.h"
#include "app/tarvel_module.h"
#include "panes/special_folder_menu.h"
#include "resources/xrc.h"
#include "gui/gui_module_support.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::app::command_id;

namespace {

using tp::test::ModuleSandbox;

std::unique_ptr<wxTarvelModule> start(tp::engine::CommandLine cmd = {}) { return tp::test::start_module(std::move(cmd)); }

void stop(std::unique_ptr<wxTarvelModule>& m) { tp::test::stop_module(m); }

} // namespace

TEST(Module, FirstRunOnceThenStoredOptions) {
    ModuleSandbox box;
    auto m = start();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->first_run());
    EXPECT_EQ(m->options().copy_buffer_bytes(), 524288u);
    ASSERT_NE(dynamic_cast<CMDIFrame*>(wxTheApp->GetTopWindow()), nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow()->GetId(), command_id("window_twinpane"));
    EXPECT_NE(m->popup_dp(), nullptr);
    EXPECT_NE(m->popup_toolbars(), nullptr);
    // popup_dp shows the first key the table binds: F8 (before Delete) for wxID_CLEAR, F5 for file_copy.
    for (auto [id, key] : {std::make_pair(int(wxID_CLEAR), int(WXK_F8)), std::make_pair(command_id("file_copy"), int(WXK_F5))}) {
        std::unique_ptr<wxAcceleratorEntry> accel(m->popup_dp()->FindItem(id)->GetAccel());
        ASSERT_TRUE(accel);
        EXPECT_EQ(accel->GetKeyCode(), key);
    }
    // Controls are found by resource name and type.
    wxWindow* top = wxTheApp->GetTopWindow();
    EXPECT_NE(tp::app::find_control<CKeyBar>(top, "toolbar_f"), nullptr);
    EXPECT_NE(tp::app::find_control<wxStatusBar>(top, "statusbar"), nullptr);
    EXPECT_EQ(tp::app::find_control<wxStatusBar>(top, "toolbar_f"), nullptr); // another type
    EXPECT_EQ(tp::app::find_control<CKeyBar>(top, "no_such_control"), nullptr);
    m->options().EnableHiddenSystem = true;
    stop(m);

    m = start();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->first_run());
    EXPECT_TRUE(m->options().EnableHiddenSystem);
    stop(m);
}

TEST(Module, ATranslatedEntryReachesTheKeyBar) {
    ModuleSandbox box;
    tp::test::write_file(box.dir / "home/wxTwinpane.ini",
                         std::string("[Settings]\nFolder_Language=") + TP_TEST_LOCALE + "\n");
    tp::engine::CommandLine cmd;
    cmd.lang = true;
    cmd.language = "de";
    auto m = start(cmd);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->translated());
    auto* frame = dynamic_cast<CMDIFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->ActiveChild(), nullptr);
    CKeyBar* key_bar = frame->ActiveChild()->Panel()->GetKeyBar(0);
    EXPECT_EQ(key_bar->FindToolByIndex(0)->GetLabel(), "1 Hilfe");
    EXPECT_EQ(key_bar->FindToolByIndex(7)->GetLabel(), wxString::FromUTF8("8 Lösch."));
    // The key bar font follows the translated-language rule: built-in font 4 in place of 3.
    EXPECT_EQ(m->options().font_keybar, m->options().builtin_fonts()[4]);
    stop(m);
}

TEST(Module, SpecialFolderMenuEnablesOnlyExistingFolders) {
    ModuleSandbox box;
    fs::create_directories(box.dir / "home/Desktop");
    auto m = start();
    ASSERT_TRUE(m);
    const auto folders = special_folders();
    EXPECT_EQ(folders[6], (box.dir / "home/Desktop").string());
    EXPECT_EQ(folders[13], (box.dir / "home").string());
    EXPECT_EQ(folders[0], "");
    EXPECT_EQ(folders[17], (box.dir / "config/wxTwinpane/wxTwinpane").string());
    auto* frame = wxTheApp->GetTopWindow();
    auto update = [&](int index) {
        wxUpdateUIEvent e(command_id(wxString::Format("menu%d", index)));
        frame->GetEventHandler()->ProcessEvent(e);
        return e.GetEnabled();
    };
    EXPECT_TRUE(update(6));
    EXPECT_TRUE(update(13));
    EXPECT_FALSE(update(0));  // Network: no equivalent
    EXPECT_FALSE(update(11)); // CD Burner: no equivalent
    stop(m);
}

TEST(Module, KeysOfTheFrameReachTheirCommands) {
    ModuleSandbox box;
    auto m = start();
    ASSERT_TRUE(m);
    auto* frame = dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(frame, nullptr);
    std::vector<wxString> reached;
    // A recorder ahead of the command route takes the commands the keys send.
    auto* recorder = new wxEvtHandler;
    for (const char* name : {"quick_key", "mode_quick", "file_copy", "disable9"}) {
        recorder->Bind(wxEVT_MENU, [&reached, name](wxCommandEvent&) { reached.push_back(name); }, command_id(name));
    }
    recorder->Bind(wxEVT_MENU, [&reached](wxCommandEvent&) { reached.push_back("exit"); }, wxID_EXIT);
    frame->PushEventHandler(recorder);
    frame->Raise();
    frame->SetFocus();
    tp::test::pump(300);
    wxUIActionSimulator keys;
    keys.Char('Q', wxMOD_CONTROL); // bound to quick_key and then mode_quick: the first wins
    tp::test::pump(200);
    keys.Char(WXK_F5);
    tp::test::pump(200);
    EXPECT_EQ(reached, (std::vector<wxString>{"quick_key", "file_copy"}));
    frame->PopEventHandler(true);
    stop(m);
}
