// The user menu in the GUI: a folder's own menu, nested menus, placeholders with quoting, the
// global menu in the settings store, failures, and the key bar's list of items.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/engine/prompt_words.h"
#include "app/user_menu.h"
#include "app/user_menu_panel.h"
#include "resources/xrc.h"
#include "platform/desktop_apps.h"
#include "gui/gui_pane_host_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::app::command_id;
using tp::engine::UserMenuItem;

namespace {

class UserMenuTest : public tp::test::PaneHostTest {
  protected:
    void SetUp() override {
        PaneHostTest::SetUp();
        work = box.dir / "home/my work";
        fs::create_directories(work / "nested");
        frame->SetFolders(work, box.dir / "other");
        frame->focused = "my file.txt";
    }

    // An item that runs the shell, which writes its arguments, one a line, to `out`.
    static UserMenuItem recorder(const wxString& name, const fs::path& out, const wxString& arguments) {
        return {name, "/bin/sh", "",
                "-c 'printf \"%s\\n\" \"$@\" > \"$0\"' " + tp::engine::quote_word(path(out)) + " " +
                    arguments};
    }
    void save_menu(const fs::path& file, const std::vector<UserMenuItem>& items) {
        tp::engine::wxUserMenuDoc doc;
        doc.Load(path(file), *module().store());
        doc.SetMenu({items, 0});
        ASSERT_TRUE(doc.Save(*module().store()));
    }
    // Answers the user-menu dialog: notes its title, selects `row` and ends with `code`.
    static std::function<int(wxDialog*)> choose(int row, int code, wxString* title = nullptr) {
        return [row, code, title](wxDialog* d) {
            auto* panel = tp::app::find_control<CUserPanel>(d, "config_user");
            if (!panel) return int(wxID_CANCEL);
            if (title) *title = tp::app::find_control<wxStaticText>(panel, "title")->GetLabelText();
            panel->Select(row);
            return code;
        };
    }
    void usermenu() {
        wxCommandEvent e(wxEVT_MENU, command_id("usermenu"));
        frame->GetEventHandler()->ProcessEvent(e);
        tp::test::pump(100);
    }

    fs::path work;
};

} // namespace

TEST_F(UserMenuTest, FoldersOwnMenuRunsItsItemWithQuotedPlaceholders) {
    const fs::path out = box.dir / "out.txt";
    save_menu(work / "usermenu.xml",
              {{"Other", "/bin/false", "", ""}, recorder("Show", out, "<selection> <folder>")});
    wxString title;
    dialogs.answer(choose(1, wxID_APPLY, &title));
    usermenu();
    EXPECT_EQ(title, "User menu [" + path(work / "usermenu.xml") + "]");
    EXPECT_EQ(tp::test::wait_for_file(out), (work / "my file.txt").string() + "\n" + work.string() + "\n");
    // The menu keeps the item that ran as its selection.
    tp::engine::wxUserMenuDoc doc;
    ASSERT_TRUE(doc.Load(path(work / "usermenu.xml"), *module().store()));
    EXPECT_EQ(doc.GetMenu().selection, 1);
}

// An item without a work folder starts in the active pane's folder, not in the folder the
// program itself was started from.
TEST_F(UserMenuTest, AnItemWithoutAWorkFolderStartsInThePanesFolder) {
    const fs::path out = box.dir / "pwd.txt";
    save_menu(work / "usermenu.xml",
              {{"Where", "/bin/sh", "", "-c 'pwd > \"$0\"' " + tp::engine::quote_word(path(out))}});
    dialogs.answer(choose(0, wxID_APPLY));
    usermenu();
    EXPECT_EQ(tp::test::wait_for_file(out), work.string() + "\n");
}

TEST_F(UserMenuTest, AnItemPointingToAnotherMenuOpensItWithTheSameContext) {
    const fs::path out = box.dir / "nested.txt";
    save_menu(work / "usermenu.xml", {{"More", "<folder>/nested/usermenu.xml", "", ""}});
    save_menu(work / "nested/usermenu.xml", {recorder("Deeper", out, "<selection>")});
    wxString outer, inner;
    dialogs.answer(choose(0, wxID_APPLY, &outer));
    dialogs.answer(choose(0, wxID_APPLY, &inner));
    usermenu();
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_EQ(inner, "User menu [" + path(work / "nested/usermenu.xml") + "]");
    EXPECT_EQ(tp::test::wait_for_file(out), (work / "my file.txt").string() + "\n");
}

TEST_F(UserMenuTest, GlobalFieldWithABarComesBackSplit) {
    // The folder has no menu of its own: the global one, edited through the item editor.
    dialogs.answer([this](wxDialog* d) {
        auto* panel = tp::app::find_control<CUserPanel>(d, "config_user");
        if (!panel) return int(wxID_CANCEL);
        EXPECT_EQ(tp::app::find_control<wxStaticText>(panel, "title")->GetLabelText(), "User menu");
        dialogs.answer([](wxDialog* editor) {
            const char* values[] = {"/bin/true", "", "p", "a|b"}; // edit0 file .. edit3 title
            for (int i = 0; i < 4; ++i)
                tp::app::find_control<wxTextCtrl>(editor, wxString::Format("edit%d", i))
                    ->ChangeValue(values[i]);
            return int(wxID_OK);
        });
        wxCommandEvent add(wxEVT_BUTTON, wxID_ADD);
        panel->GetEventHandler()->ProcessEvent(add);
        EXPECT_EQ(panel->GetMenu().items, (std::vector<UserMenuItem>{{"a|b", "/bin/true", "", "p"}}));
        return int(wxID_OK);
    });
    usermenu();
    wxString stored;
    module().store()->read("/Usermenu/a", stored);
    EXPECT_EQ(stored, "a|b|/bin/true||p");

    std::vector<UserMenuItem> back;
    dialogs.answer([&back](wxDialog* d) {
        back = tp::app::find_control<CUserPanel>(d, "config_user")->GetMenu().items;
        return int(wxID_CANCEL);
    });
    usermenu();
    EXPECT_EQ(back, (std::vector<UserMenuItem>{{"a", "b", "/bin/true", ""}}));
    // The key bar lists the same items by their titles.
    auto popup = tp::app::user_menu_popup(tp::engine::read_store_menu(*module().store()), 100);
    ASSERT_EQ(popup->GetMenuItemCount(), 1u);
    EXPECT_EQ(popup->FindItemByPosition(0)->GetItemLabelText(), "a");
}

TEST_F(UserMenuTest, AFailedRunNamesTheItemsFile) {
    save_menu(work / "usermenu.xml", {{"Broken", "<folder>/missing program", "", ""}});
    wxString message;
    dialogs.answer(choose(0, wxID_APPLY));
    dialogs.answer([&message](wxDialog* d) {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) message = box->GetMessage();
        return int(wxID_OK);
    });
    usermenu();
    EXPECT_EQ(message, "Failed to run " + tp::engine::quote_word(path(work)) + "/missing program");
}

TEST(UserMenuPresets, TheDesktopNamesTheApplicationOfAType) {
    // The test desktop registers its viewer for application/x-twinpane-test.
    tp::platform::DesktopApplication app;
    ASSERT_TRUE(tp::platform::default_application_for_type("application/x-twinpane-test", app));
    EXPECT_EQ(app.name, "Twinpane test viewer");
    EXPECT_EQ(fs::path(app.executable).filename(), "test-viewer");
    EXPECT_FALSE(tp::platform::default_application_for_type("application/x-twinpane-unknown", app));
}

TEST_F(UserMenuTest, EnterOnAnItemRunsItAndRunWantsAnItem) {
    const fs::path out = box.dir / "entered.txt";
    save_menu(work / "usermenu.xml", {{"First", "/bin/false", "", ""}, recorder("Second", out, "<folder>")});
    bool run_enabled_without_row = true;
    // The dialog runs its own modal loop: the keys reach its list as a user's would.
    dialogs.answer([&](wxDialog* d) {
        d->CallAfter([&, d] {
            auto* panel = tp::app::find_control<CUserPanel>(d, "config_user");
            panel->List()->SetItemState(panel->GetSelection(), 0, wxLIST_STATE_SELECTED);
            d->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            run_enabled_without_row = d->FindWindow(wxID_APPLY)->IsEnabled();
            panel->Select(1);
            wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, panel->List()->GetId());
            activate.SetEventObject(panel->List());
            activate.m_itemIndex = 1;
            panel->List()->GetEventHandler()->ProcessEvent(activate);
        });
        return int(wxID_NONE);
    });
    usermenu();
    EXPECT_FALSE(run_enabled_without_row);
    EXPECT_EQ(tp::test::wait_for_file(out), work.string() + "\n");
}
