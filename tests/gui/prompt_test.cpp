// The prompt in a frame under Xvfb, with the application module running: typed commands, locations,
// documents and console programs, its keys, and adding and opening favourites.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <sstream>

#include "app/favorites.h"
#include "app/prompt.h"
#include "app/prompt_combo_box.h"
#include "resources/xrc.h"
#include "gui/gui_pane_host_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::app::command_id;

namespace {

// Fixture on a pane host frame whose prompt is tested. It has two ways to enter a line: typing it
// key by key, or setting the text directly and pressing only Enter.
class PromptTest : public tp::test::PaneHostTest {
  protected:
    // Looked up through the frame each time, so every helper acts on the prompt the frame
    // currently holds.
    CPromptComboBox* command() { return frame->prompt->Command(); }
    void focus_prompt() {
        command()->SetFocus();
        // Pumping lets the focus change settle before simulated keys arrive; without it the first
        // keys could go to another window.
        tp::test::pump(200);
    }
    // Types `text` into the field (it has the focus) and presses Enter.
    void type_and_enter(const wxString& text) {
        focus_prompt();
        wxUIActionSimulator keys;
        keys.Text(text.utf8_str());
        // The pause lets every typed character land before Return, so Enter acts on the whole
        // text.
        tp::test::pump(150);
        keys.Char(WXK_RETURN);
        // The longer pump gives the command time to run and its results time to reach the frame's
        // records.
        tp::test::pump(300);
    }
    // Sets the text and presses Enter (for texts the simulator cannot type, such as ':').
    void enter(const wxString& text) {
        focus_prompt();
        // ChangeValue sets the text without a text event, and the caret is then moved to the end
        // as if the text had been typed.
        command()->ChangeValue(text);
        command()->SetInsertionPointEnd();
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        tp::test::pump(300);
    }
};

using tp::test::wait_for_file;

} // namespace

// "cd .." from the active folder home/work opens box.dir/home and clears the field. Entering "CD
// .." afterwards leaves one history entry spelled the newer way, and one drop-down item.
TEST_F(PromptTest, CdDotDotGoesUpAndJoinsTheHistory) {
    type_and_enter("cd ..");
    ASSERT_EQ(frame->opened, std::vector<wxString>{path(box.dir / "home")});
    EXPECT_EQ(command()->GetValue(), "");
    EXPECT_EQ(frame->prompt->History().items(), std::vector<wxString>{"cd .."});
    type_and_enter("CD ..");
    EXPECT_EQ(frame->prompt->History().items(), std::vector<wxString>{"CD .."});
    EXPECT_EQ(command()->GetCount(), 1u);
}

// "HOME:" resolves to box.dir/home. The favourite alias "Proj" matches "proj:" in lower case, and
// "sub" is appended to it. A bare name of an existing folder in the active pane opens that folder,
// so three entries give exactly three opens.
TEST_F(PromptTest, LocationsWithAColonOpenInThePane) {
    enter("HOME:");
    EXPECT_EQ(frame->opened.back(), path(box.dir / "home"));
    CFavorites::Get()->Add({path(box.dir / "home/work"), "Proj"});
    enter("proj:sub");
    EXPECT_EQ(frame->opened.back(), path(box.dir / "home/work/sub"));
    // Makes home/work the active pane's folder, where the bare "sub" is looked up.
    frame->SetFolders(box.dir / "home/work", box.dir / "other");
    enter("sub"); // an existing folder of the active pane
    EXPECT_EQ(frame->opened.back(), path(box.dir / "home/work/sub"));
    EXPECT_EQ(frame->opened.size(), 3u);
}

TEST_F(PromptTest, BuiltinsSendTheirCommands) {
    // Four entries give three sent commands: md→mkdir, label→disk_label, exit→exit, while clrscr
    // sends nothing to the frame.
    for (const char* text : {"md", "label", "clrscr", "exit"}) enter(text);
    tp::test::pump(100);
    EXPECT_EQ(frame->sent, (std::vector<wxString>{"mkdir", "disk_label", "exit"}));
    EXPECT_TRUE(frame->opened.empty());
}

TEST_F(PromptTest, FailureShowsTheMessageAndKeepsTheText) {
    wxString message;
    // The callback records the text of a message dialog and closes any dialog with OK, so the test
    // never blocks on a modal window.
    dialogs.answer([&](wxDialog* d) {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) message = box->GetMessage();
        return wxID_OK;
    });
    // A bare "cd" fails. The message is shown, the text stays for editing, and nothing is added to
    // history.
    enter("cd");
    EXPECT_EQ(message, "Failed to run cd");
    EXPECT_EQ(command()->GetValue(), "cd");
    EXPECT_TRUE(frame->prompt->History().items().empty());
}

TEST_F(PromptTest, DocumentOpensWithTheDesktopsApplication) {
    // Skips the test when the MIME database tool is absent.
    TP_REQUIRE_TOOL("update-mime-database");
    const fs::path log = tp::test::test_desktop_log();
    // Removing the old log makes wait_for_file see only this run's output.
    fs::remove(log);
    tp::test::write_file(box.dir / "home/work/report 1.tptest", "data");
    // The quotes keep the name with its space as one word, resolved in the active folder
    // home/work.
    enter("\"report 1.tptest\"");
    std::istringstream lines(wait_for_file(log));
    std::string started_in, argument;
    std::getline(lines, started_in);
    std::getline(lines, argument);
    EXPECT_EQ(started_in, (box.dir / "home/work").string()); // the document's own folder
    EXPECT_EQ(argument, (box.dir / "home/work/report 1.tptest").string());
    EXPECT_EQ(command()->GetValue(), "");
}

// A fake x-terminal-emulator is placed first on PATH and writes its arguments one per line to
// terminal.txt. tool.sh writes "$PWD|$OLDPWD|args" to ../tool.out, which is home/tool.out.
TEST_F(PromptTest, ConsoleCommandRunsInATerminalAfterTheCdLines) {
    fs::create_directories(box.dir / "bin");
    const fs::path terminal_log = box.dir / "terminal.txt";
    tp::test::write_file(box.dir / "bin/x-terminal-emulator",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + terminal_log.string() + "'\n");
    fs::permissions(box.dir / "bin/x-terminal-emulator", fs::perms::owner_all);
    tp::test::write_file(box.dir / "home/work/tool.sh", "#!/bin/sh\necho \"$PWD|$OLDPWD|$*\" > ../tool.out\n");
    fs::permissions(box.dir / "home/work/tool.sh", fs::perms::owner_all);
    tp::test::ScopedEnv env;
    env.set("PATH", (box.dir / "bin").string() + ":" + std::getenv("PATH"));

    // The double space and the $(...) check that each argument is single-quoted as one word and
    // never expanded by the shell.
    enter("tool.sh 'a  b' $(touch pwned)");
    std::istringstream args(wait_for_file(terminal_log));
    std::string option, script;
    std::getline(args, option);
    std::getline(args, script);
    ASSERT_EQ(option, "-e");
    const std::string text = tp::test::read_file(script);
    // The script must cd to the other pane's folder, then to the active one, then run the tool.
    // That order leaves OLDPWD as the other folder and PWD as home/work.
    const size_t other = text.find("cd -- '" + (box.dir / "other").string() + "'\n");
    const size_t active = text.find("cd -- '" + (box.dir / "home/work").string() + "'\n");
    const size_t run = text.find("'" + (box.dir / "home/work/tool.sh").string() + "' 'a  b' '$(touch' 'pwned)'\n");
    ASSERT_NE(other, std::string::npos) << text;
    ASSERT_NE(active, std::string::npos) << text;
    ASSERT_NE(run, std::string::npos) << text;
    EXPECT_LT(other, active);
    EXPECT_LT(active, run);
    EXPECT_NE(text.find("Press any key", run), std::string::npos);
    // Running the script shows the result: PWD home/work, OLDPWD other, the arguments passed
    // verbatim, and no file named pwned created.
    tp::test::run({"sh", script}, box.dir.str());
    EXPECT_EQ(tp::test::read_file(box.dir / "home/tool.out"),
              (box.dir / "home/work").string() + "|" + (box.dir / "other").string() + "|a  b $(touch pwned)\n");
    EXPECT_FALSE(fs::exists(box.dir / "home/work/pwned"));
}

TEST_F(PromptTest, EscapeTwiceClearsThenReturnsToThePane) {
    focus_prompt();
    wxUIActionSimulator keys;
    keys.Text("abc");
    tp::test::pump(150);
    EXPECT_EQ(command()->GetValue(), "abc");
    // The first Escape clears the text and keeps the focus off the pane.
    keys.Char(WXK_ESCAPE);
    tp::test::pump(150);
    EXPECT_EQ(command()->GetValue(), "");
    EXPECT_NE(wxWindow::FindFocus(), frame->pane);
    // With the field already empty, the second Escape moves the focus to the pane.
    keys.Char(WXK_ESCAPE);
    tp::test::pump(150);
    EXPECT_EQ(wxWindow::FindFocus(), frame->pane);
}

TEST_F(PromptTest, KeysTheFrameBindsForThePaneTypeIntoTheField) {
    std::vector<int> stolen; // Space and Insert select, Delete deletes, Backspace goes up, '*' inverts
    for (int id : {int(wxID_UNDERLINE), command_id("selection_toggle"), int(wxID_CLEAR), int(wxID_UP),
                   command_id("selection_inv"), int(wxID_PASTE)})
        frame->Bind(wxEVT_MENU, [&stolen](wxCommandEvent& e) { stolen.push_back(e.GetId()); }, id);
    focus_prompt();
    wxUIActionSimulator keys;
    // Typing "ab c*d", then Backspace removing d, Home, and Delete removing a leaves "b c*". Space
    // and '*' are typed as text, not run as pane commands.
    keys.Text("ab c*d");
    keys.Char(WXK_BACK);
    keys.Char(WXK_HOME);
    keys.Char(WXK_DELETE);
    tp::test::pump(200);
    EXPECT_EQ(command()->GetValue(), "b c*");
    EXPECT_TRUE(stolen.empty());
    // Keys with Ctrl stay the frame's.
    dialogs.answer([](wxDialog*) { return int(wxID_CANCEL); });
    // Ctrl+D still reaches the frame and opens one dialog, which the answer above cancels.
    keys.Char('D', wxMOD_CONTROL);
    tp::test::pump(200);
    EXPECT_EQ(dialogs.shown, 1);
}

TEST_F(PromptTest, CtrlEnterInsertsTheFocusedNameAtTheCaret) {
    focus_prompt();
    command()->ChangeValue("cp ");
    command()->SetInsertionPointEnd();
    // Ctrl+Enter is pressed with the pane focused, yet the text goes to the prompt at its
    // remembered caret.
    frame->pane->SetFocus();
    tp::test::pump(150);
    frame->focused = "my file.txt";
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN, wxMOD_CONTROL);
    tp::test::pump(200);
    frame->focused = "";
    // The first press inserts the quoted name "my file.txt". This press, with no focused name,
    // inserts the pane's folder. Each insertion is followed by a space.
    keys.Char(WXK_RETURN, wxMOD_CONTROL); // nothing focused: the folder
    tp::test::pump(200);
    EXPECT_EQ(command()->GetValue(), "cp \"my file.txt\" " + path(box.dir / "home/work") + " ");
}

TEST_F(PromptTest, CtrlDAddsAFavouriteWhoseMenuEntryOpensIt) {
    dialogs.answer([](wxDialog* d) {
        auto* combo = tp::app::find_control<wxComboBox>(d, "combobox");
        auto* alias = tp::app::find_control<wxTextCtrl>(d, "edit");
        // The answer cancels unless both controls exist and the combo box holds a path; otherwise
        // it sets the alias "w" and confirms.
        if (!combo || !alias || combo->GetValue().empty()) return wxID_CANCEL;
        alias->ChangeValue("w");
        return wxID_OK;
    });
    frame->pane->SetFocus();
    tp::test::pump(150);
    wxUIActionSimulator keys;
    keys.Char('D', wxMOD_CONTROL);
    tp::test::pump(300);
    ASSERT_EQ(dialogs.shown, 1);
    ASSERT_EQ(CFavorites::Get()->List().size(), 1u);
    // The favourite is stored in the options as "path|alias".
    EXPECT_EQ(module().options().Favorites, std::vector<wxString>{path(box.dir / "home/work") + "|w"});

    wxMenu* menu = nullptr;
    wxMenuItem* item = frame->GetMenuBar()->FindItem(command_id("fav0"), &menu);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), path(box.dir / "home/work") + " (w:)");
    EXPECT_EQ(menu->GetMenuItemCount(), 4u);

    // Leaving home/work first shows that running the fav0 menu command really opens the favourite.
    frame->HostOpenFolder(path(box.dir / "other"));
    frame->ProcessCommand(command_id("fav0"));
    tp::test::pump(100);
    EXPECT_EQ(frame->opened.back(), path(box.dir / "home/work"));
}
