// The main window's commands in the test process: what nothing carries out yet is shown disabled
// wherever it is reached, the file tools are found in the menus, Close never takes a pane, and
// the commands the document manager also knows reach the panes first.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "app/about_box.h"
#include "app/aui_toolbar_ex.h"
#include "app/key_bar.h"
#include "app/mdi_child.h"
#include "app/mdi_frame.h"
#include "app/unbuilt_commands.h"
#include "gui/frame_fixture.h"
#include "panes/pane.h"

namespace fs = std::filesystem;
using tp::app::command_id;
using tp::test::FrameFixture;
using tp::test::pump;

namespace {

// The command identifiers of a menu and its submenus.
void collect(wxMenu* menu, std::set<int>& ids) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) collect(item->GetSubMenu(), ids);
        else if (!item->IsSeparator()) ids.insert(item->GetId());
    }
}

std::set<int> menu_ids(const char* name) {
    std::set<int> ids;
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu(name));
    if (menu) collect(menu.get(), ids);
    return ids;
}

bool enabled(wxFrame* frame, int id) {
    wxUpdateUIEvent e(id);
    e.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(e);
    return !e.GetSetEnabled() || e.GetEnabled();
}

} // namespace

TEST(FrameCommands, WhatNothingCarriesOutIsDisabledWhereverAUserMeetsIt) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // Every place a user reaches commands from: the menu bar, the menus of panes, bars and the
    // status bar, the keys, the icon toolbar and the key bar's four layers.
    std::set<int> reachable;
    for (size_t i = 0; i < f.frame->GetMenuBar()->GetMenuCount(); ++i) collect(f.frame->GetMenuBar()->GetMenu(i), reachable);
    for (const char* popup : {"popup_dp", "popup_pane", "popup_listview", "popup_column", "popup_toolbars",
                              "popup_clipboard", "popup_clock", "popup_del"})
        for (int id : menu_ids(popup)) reachable.insert(id);
    for (const auto& entry : f.m->accelerators()) reachable.insert(entry.command);
    for (wxAuiToolBar* bar : {static_cast<wxAuiToolBar*>(f.panel->GetIconToolbar()),
                              static_cast<wxAuiToolBar*>(f.panel->GetKeyBar(0)),
                              static_cast<wxAuiToolBar*>(f.panel->GetKeyBar(1)),
                              static_cast<wxAuiToolBar*>(f.panel->GetKeyBar(2))})
        for (size_t i = 0; i < bar->GetToolCount(); ++i) reachable.insert(bar->FindToolByIndex(static_cast<int>(i))->GetId());

    for (int id : CUnbuiltCommands::Ids()) {
        EXPECT_TRUE(reachable.count(id)) << id << ": listed but reached by no key, menu or bar";
        EXPECT_FALSE(enabled(f.frame, id)) << id;
    }
    // The bars show it: F3 and F4 of the key bar, which view and edit files, are off on the parent
    // entry the cursor is on.
    pump(300);
    for (int id : {command_id("view"), command_id("edit")}) EXPECT_FALSE(f.panel->GetKeyBar(0)->GetToolEnabled(id));
    EXPECT_TRUE(f.panel->GetKeyBar(0)->GetToolEnabled(command_id("file_copy")));
}

TEST(FrameCommands, TheFileToolsAreInTheFileMenuAndThePanesMenus) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    const fs::path folder = f.folder("files");
    tp::test::write_file(folder / "a.txt", "a");
    auto* pane = dynamic_cast<CPane*>(f.panel->GetActivePane());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->OpenPath(wxString::FromUTF8(folder.string()), true, "a.txt"));
    pump(100);

    std::set<int> file_menu;
    collect(f.frame->GetMenuBar()->GetMenu(0), file_menu);
    const std::set<int> context = menu_ids("popup_dp"), pulldown = menu_ids("popup_pane");
    for (const char* name : {"touch", "change_case", "change_len", "mkfile_zero", "mkfile_bak", "mkfile_bin2c",
                             "base64_to", "base64_from", "checksum_crc", "checksum_md", "file_associate", "copy_row"}) {
        EXPECT_TRUE(file_menu.count(command_id(name))) << name;
        EXPECT_TRUE(context.count(command_id(name))) << name;
        EXPECT_TRUE(enabled(f.frame, command_id(name))) << name << " on a file of the disk";
    }
    for (const char* name : {"cmp_dir", "dir"}) {
        EXPECT_TRUE(file_menu.count(command_id(name))) << name;
        EXPECT_TRUE(pulldown.count(command_id(name))) << name;
        EXPECT_TRUE(enabled(f.frame, command_id(name))) << name;
    }
    EXPECT_TRUE(context.count(command_id("copy_cell")));
    EXPECT_TRUE(pulldown.count(command_id("panel_swap")));
    std::set<int> tools_menu;
    collect(f.frame->GetMenuBar()->GetMenu(f.frame->GetMenuBar()->FindMenu("Tools")), tools_menu);
    EXPECT_TRUE(tools_menu.count(command_id("runadmin")));
}

TEST(FrameCommands, CloseTakesNoPaneAndTheDocumentManagerComesAfterThePanes) {
    // The default (multiple-document) window, where Ctrl+W is wxID_CLOSE.
    tp::test::ModuleSandbox box;
    auto m = tp::test::start_module();
    ASSERT_TRUE(m);
    auto* frame = dynamic_cast<CMDIFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(frame, nullptr);
    frame->Show();
    pump(200);
    CPanel* panel = frame->ActiveChild()->Panel();
    const auto key = std::find_if(m->accelerators().begin(), m->accelerators().end(),
                                  [](const auto& e) { return e.flags == tp::engine::kAccelCtrl && e.key == 'W'; });
    ASSERT_NE(key, m->accelerators().end());
    EXPECT_EQ(key->command, wxID_CLOSE);
    EXPECT_FALSE(enabled(frame, wxID_CLOSE)) << "no viewer window to close";
    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    frame->GetEventHandler()->ProcessEvent(close);
    pump(100);
    // The panes keep their views: activating them (what Tab does) finds them whole.
    for (int side : {1, 0, 1}) {
        panel->ActivatePane(side);
        pump(50);
        auto* pane = dynamic_cast<CPane*>(panel->GetActivePane());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetSide(), side);
        EXPECT_NE(m->doc_manager()->GetCurrentView(), nullptr);
    }
    EXPECT_EQ(frame->ActiveChild()->Panel(), panel);

    // Ctrl+Shift+N (wxID_NEW) is the pane's (it writes its state), not the document manager's.
    const fs::path folder = box.dir / "somewhere";
    fs::create_directories(folder);
    auto* pane = dynamic_cast<CPane*>(panel->GetActivePane());
    ASSERT_TRUE(pane->OpenPath(wxString::FromUTF8(folder.string())));
    pump(100);
    wxCommandEvent save(wxEVT_MENU, wxID_NEW);
    frame->GetEventHandler()->ProcessEvent(save);
    wxString stored;
    m->store()->read(wxString::Format("/%s/dir", pane->GetGroup()), stored);
    EXPECT_TRUE(stored.StartsWith(wxString::FromUTF8(folder.string()))) << stored;
    tp::test::stop_module(m);
}

TEST(FrameCommands, TheAboutBoxNamesTheProgramItsLicenceAndEveryLibraryWithItsVersion) {
    const wxAboutDialogInfo info = tp::app::about_info();
    EXPECT_EQ(info.GetName(), "wxTwinpane");
    EXPECT_FALSE(info.GetVersion().empty());
    EXPECT_FALSE(info.GetLicence().empty());
    const auto libraries = tp::app::library_versions();
    ASSERT_GE(libraries.size(), 10u);
    EXPECT_TRUE(libraries[0].StartsWith("wxWidgets 3.2")) << libraries[0];
    EXPECT_TRUE(libraries[1].StartsWith("GTK 3.")) << libraries[1];
    for (const wxString& library : libraries) {
        // A name, then a version that starts with a digit: a library the build did not find
        // would come out without one.
        const wxString version = library.AfterLast(' ');
        EXPECT_TRUE(library.Contains(" ") && !version.empty() && wxIsdigit(version[0])) << library;
        EXPECT_TRUE(info.GetDescription().Contains(library)) << library;
    }
}
