// The main window in this process: panes, bars and trees, the layout across starts, the drive
// dialog, drive notices, the status bar, the tray question (its real box included) and Ctrl+Tab.
#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/richmsgdlg.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/aui_toolbar_ex.h"
#include "app/drive_toolbar.h"
#include "app/frame_menu_handler.h"
#include "app/key_bar.h"
#include "app/panel.h"
#include "app/prompt.h"
#include "app/prompt_combo_box.h"
#include "app/sdi_frame.h"
#include "app/shell_commands.h"
#include "app/status_bar.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "engine/catalogue_ids.h"
#include "engine/path_history.h"
#include "gui/dialog_driver_support.h"
#include "gui/frame_fixture.h"
#include "gui/gui_test_support.h"
#include "panes/drive_dialog.h"
#include "panes/drive_list_ctrl.h"
#include "panes/drive_monitor.h"
#include "panes/pane.h"
#include "panes/tree_shared.h"
#include "platform/user_folders.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::app::command_id;
using tp::test::FrameFixture;
using tp::test::pump;

// A fresh frame with no layout changes: the bars and both panes shown, the shared tree hidden, and
// a status bar with four fields.
TEST(FramePanel, BuildsTheLayoutWithItsBarsAndPanes) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    for (const char* name : {"tb0", "tb1", "keybar", "prompt", "pane0", "pane1"})
        EXPECT_TRUE(f.panel->IsBarShown(name)) << name;
    EXPECT_FALSE(f.panel->IsBarShown("tree"));
    // 45 entries with separators; the four check buttons.
    wxAuiToolBarEx* icons = f.panel->GetIconToolbar();
    // The count is compared with the class's own constant, so a button added or removed must
    // change kEntries as well.
    ASSERT_EQ(static_cast<size_t>(icons->GetToolCount()), wxAuiToolBarEx::kEntries);
    for (const char* name : {"left_tree", "right_tree", "ftp", "view_fullscreen"})
        EXPECT_EQ(icons->FindTool(command_id(name))->GetKind(), wxITEM_CHECK) << name;
    // Copy is a control case: an ordinary button, showing that the check kind is not given to
    // every tool.
    EXPECT_EQ(icons->FindTool(wxID_COPY)->GetKind(), wxITEM_NORMAL);
    // Only the plain key bar is shown; the other layers exist hidden.
    EXPECT_TRUE(f.panel->GetKeyBar(0)->IsShown());
    // Layers 1 to 3 are checked; with layer 0 above, four key bars are expected in all.
    for (int layer = 1; layer < 4; ++layer)
        EXPECT_FALSE(f.panel->GetKeyBar(layer)->IsShown()) << layer;
    // One drive button per drive, the first is "/".
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()),
              f.m->drives().Volumes().size());
    // The button count is compared with the live drive list because the mount table differs
    // between machines; only the first label is fixed.
    EXPECT_EQ(f.panel->GetDriveToolbar()->FindToolByIndex(0)->GetLabel(), "/");
    EXPECT_EQ(f.frame->GetStatusBar()->GetFieldsCount(), 4);
}

TEST(FramePanel, TabSwitchesPanesAndTogglesHideAndShowThem) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // wxUIActionSimulator sends system-level input to whatever has the focus, so the frame is
    // raised and events pumped before the first key.
    f.frame->Raise();
    f.panel->ActivatePane(0);
    pump(200);
    wxUIActionSimulator keys;
    keys.Char(WXK_TAB);
    pump(200);
    // Two Tabs take the active side from 0 to 1 and back, so Tab alternates between the two panes.
    EXPECT_EQ(f.panel->GetActiveSide(), 1);
    keys.Char(WXK_TAB);
    pump(200);
    EXPECT_EQ(f.panel->GetActiveSide(), 0);

    // Hiding goes through the real key and showing goes through the command, so both routes reach
    // the same toggle.
    keys.Char(WXK_F1, wxMOD_CONTROL); // left_toggle
    pump(200);
    EXPECT_FALSE(f.panel->IsPaneShown(0));
    EXPECT_EQ(f.panel->GetActiveSide(), 1) << "the other pane becomes active";
    // checked() sends an update-UI event, so the menu check mark must follow the pane's
    // visibility, not only the pane itself.
    EXPECT_FALSE(f.checked("left_toggle"));
    f.command("left_toggle");
    EXPECT_TRUE(f.panel->IsPaneShown(0));
    keys.Char(WXK_F2, wxMOD_CONTROL); // right_toggle
    pump(200);
    EXPECT_FALSE(f.panel->IsPaneShown(1));
    f.command("right_toggle");
    EXPECT_TRUE(f.panel->IsPaneShown(1));
}

TEST(FramePanel, TheSharedTreeFollowsTheActivePaneAndOpensInIt) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    const wxString a = f.folder("a/inner").string(), b = f.folder("b").string();
    // The shared tree is shown first; without it there is no owner to follow the active pane.
    f.command("tree");
    EXPECT_TRUE(f.checked("tree"));
    CSharedTree* tree = f.panel->GetSharedTree();
    ASSERT_TRUE(f.panel->OpenInPane(0, a));
    ASSERT_TRUE(f.panel->OpenInPane(1, b));
    f.panel->ActivatePane(0);
    // Each ActivatePane moves the shared tree to that pane's folder and makes that pane its owner.
    EXPECT_EQ(tree->GetTreePath(), a);
    f.panel->ActivatePane(1);
    EXPECT_EQ(tree->GetTreePath(), b);
    EXPECT_EQ(tree->GetOwner(), f.panel->GetPane(1));

    // A node chosen in the tree opens in the active pane; My Computer opens nothing.
    tree->ExpandPath(wxString(a).BeforeLast('/'));
    // Expanding the parent of a/inner alone is enough to move pane 1 there: the tree opens the
    // node in the active pane.
    EXPECT_EQ(f.panel->GetPaneFolder(1), wxString(a).BeforeLast('/'));
    // Selecting the computer node leaves pane 1 in the folder it reached on the line above.
    tree->GetTreeCtrl()->SelectItem(tree->ComputerNode());
    EXPECT_EQ(f.panel->GetPaneFolder(1), wxString(a).BeforeLast('/'));

    // Without Tree_Follow the shared tree stays; the pane's own tree still follows.
    f.m->options().Tree_Follow = false;
    f.command("right_tree");
    EXPECT_TRUE(f.checked("right_tree"));
    // Pane 1 is now on the parent of a; reopening b must change pane 1's own tree but not the
    // shared one.
    const wxString kept = tree->GetTreePath();
    ASSERT_TRUE(f.panel->OpenInPane(1, b));
    EXPECT_EQ(tree->GetTreePath(), kept);
    EXPECT_EQ(f.panel->GetPaneTree(1)->GetTreePath(), b);
}

TEST(FramePanel, LayoutComesBackAndResetRestoresTheBuiltOne) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // Three changes from the built layout: the key bar hidden (toolbar_f), the prompt hidden, the
    // tree shown.
    f.command("toolbar_f");
    f.command("view_prompt");
    f.command("tree");
    EXPECT_FALSE(f.checked("toolbar_f"));
    // close_and_stop goes through Close so the layout is stored; start() reuses the same sandbox,
    // so the second module reads what the first one wrote.
    f.close_and_stop();

    f.start();
    ASSERT_TRUE(f.panel);
    EXPECT_FALSE(f.panel->IsBarShown("keybar"));
    EXPECT_FALSE(f.panel->IsBarShown("prompt"));
    EXPECT_TRUE(f.panel->IsBarShown("tree"));
    // The tree window itself is checked as well as its bar entry.
    EXPECT_TRUE(f.panel->GetSharedTree()->IsShown());
    // Reset returns to the built layout, not to the one read at start: key bar and prompt back,
    // tree hidden again.
    f.command("view_resetlayout");
    EXPECT_TRUE(f.panel->IsBarShown("keybar"));
    EXPECT_TRUE(f.panel->IsBarShown("prompt"));
    EXPECT_FALSE(f.panel->IsBarShown("tree"));
    EXPECT_FALSE(f.panel->GetSharedTree()->IsShown());
}

TEST(FramePanel, DriveDialogOpensTheTypedFolderAndRemembersIt) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    const wxString typed = f.folder("typed").string();
    // Each call builds a new modal dialog; CallAfter queues the typing and the OK press to run
    // inside ShowModal's loop, since ShowModal blocks until the dialog ends.
    auto answer = [&](const wxString& text) {
        CDriveDialog dialog(f.frame, f.m->drives().Volumes(), f.panel->GetPaneFolder(0), {}, 0);
        dialog.CallAfter([&] {
            dialog.PathField()->SetValue(text);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.ProcessWindowEvent(ok);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        return dialog.GetFolderToOpen();
    };
    // The trailing slash is dropped: typed + "/" answers typed.
    EXPECT_EQ(answer(typed + "/"), typed);
    // A drive's root answers the drive's work folder.
    ASSERT_FALSE(f.m->context().work_dir("/").empty());
    EXPECT_EQ(answer("/"), f.m->context().work_dir("/"));
    // A new history object is loaded from the module's store, so this checks what OK wrote to the
    // store, not what the dialog holds.
    tp::engine::CPathHistory history;
    history.load(*f.m->store());
    ASSERT_FALSE(history.entries().empty());
    EXPECT_EQ(history.entries().front(), typed) << "the root is not kept";
    // Next time the typed path is in the field's list; the root of a drive opens its work folder.
    CDriveDialog again(f.frame, f.m->drives().Volumes(), "/", {}, 0);
    // The path typed earlier is offered in the new dialog's combo list.
    EXPECT_NE(again.PathField()->FindString(typed), wxNOT_FOUND);
    EXPECT_EQ(again.List()->GetRowPath(0), "/");
    // Opening a folder in a pane makes it the work folder of its drive, here "/".
    ASSERT_TRUE(f.panel->OpenInPane(0, typed));
    EXPECT_EQ(f.m->context().work_dir("/"), typed);
}

TEST(FramePanel, DriveNoticesMoveThePanesAndRebuildTreesAndBar) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    std::vector<tp::platform::Volume> drives = f.m->drives().Volumes();
    tp::platform::Volume stick;
    stick.mount_point = f.folder("stick").string();
    stick.kind = tp::platform::VolumeKind::Removable;
    stick.usb = true;
    stick.attached = true;
    stick.label = "STICK";
    // The monitor now reads the local vector by reference, so pushing or popping an entry and
    // calling Update stands for a mount or an unmount without root.
    f.m->drives().SetSource([&] { return drives; });
    f.command("tree");
    f.panel->ActivatePane(0);
    const wxString right = f.panel->GetPaneFolder(1);
    const wxString before = f.panel->GetPaneFolder(0);

    // Update reads the source at once, so the checks that follow need no pumping.
    drives.push_back(stick);
    f.m->drives().Update();
    EXPECT_EQ(f.panel->GetPaneFolder(0), stick.mount_point) << "the active pane opens the new stick";
    EXPECT_EQ(f.panel->GetPaneFolder(1), right);
    EXPECT_TRUE(f.panel->GetSharedTree()->FindDriveNode(stick.mount_point).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives.size());
    // The stick's button is checked while the active pane shows it.
    EXPECT_TRUE(f.checked(tp::engine::kDriveRange.name(static_cast<int>(drives.size() - 1)).c_str()));

    drives.pop_back();
    f.m->drives().Update();
    // The stick was opened by the notice, so its removal sends pane 0 back to the folder it showed
    // before.
    EXPECT_EQ(f.panel->GetPaneFolder(0), before) << "back where it was";
    EXPECT_FALSE(f.panel->GetSharedTree()->FindDriveNode(stick.mount_point).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives.size());

    // With the other pane on the stick, it becomes active instead.
    drives.push_back(stick);
    // With the USB option off the new stick moves no pane; the entry stays in the vector for the
    // removal below.
    f.m->options().EnableDevChgUSB = false;
    f.m->drives().Update();
    EXPECT_NE(f.panel->GetPaneFolder(0), stick.mount_point) << "the USB option is off";
    ASSERT_TRUE(f.panel->OpenInPane(1, stick.mount_point));
    drives.pop_back();
    f.m->drives().Update();
    // Pane 1 was put on the stick by OpenInPane, not by a notice, and ends in the folder above it
    // (stick lives at box.dir/stick), not in its earlier folder.
    EXPECT_EQ(f.panel->GetPaneFolder(1), wxString::FromUTF8(f.box.dir.str())) << "the folder above the stick";
    f.m->options().EnableDevChgUSB = true;
    // The stick's folder still exists, so pane 1 can open it while the stick is out of the drive
    // list.
    ASSERT_TRUE(f.panel->OpenInPane(1, stick.mount_point));
    drives.push_back(stick);
    f.m->drives().Update();
    // Pane 1 already shows the arriving stick, so the notice makes it active and pane 0 stays
    // where it was.
    EXPECT_EQ(f.panel->GetActiveSide(), 1);
    EXPECT_NE(f.panel->GetPaneFolder(0), stick.mount_point);
}

TEST(FramePanel, StatusBarShowsClipboardTextAndTheClockInUtc) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    auto* bar = dynamic_cast<CStatusBar*>(f.frame->GetStatusBar());
    ASSERT_NE(bar, nullptr);
    // 30 x, CR LF, 118 y: 150 characters in all.
    const wxString text = wxString('x', 30) + "\r\n" + wxString('y', 118);
    {
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }
    wxString shown;
    // Polls for at most 40 × 50 ms; text beginning with "<" is taken as not yet the clipboard's
    // and the wait goes on.
    for (int i = 0; i < 40 && shown.empty(); ++i) {
        pump(50);
        shown = bar->GetStatusText(CStatusBar::kClipboard);
        if (shown.StartsWith("<")) shown.clear();
    }
    // The expected field keeps 30 + 2 + 68 = 100 of the 150 characters, with the line end written
    // as <CR><LF> and the whole in quotes.
    EXPECT_EQ(shown, "\"" + wxString('x', 30) + "<CR><LF>" + wxString('y', 68) + "\"");

    // A zone half an hour off UTC: local and UTC minutes differ.
    tp::test::ScopedEnv tz;
    tz.set("TZ", "TPT-5:30");
    // tzset makes the C library read the TZ value just set; TPT-5:30 is five and a half hours east
    // of UTC.
    tzset();
    f.m->options().EnableTime_UTC = true;
    // Tick(true) is called after each option change so the clock field is rewritten before it is
    // read.
    bar->Tick(true);
    EXPECT_EQ(bar->GetStatusText(CStatusBar::kClock), wxDateTime::Now().Format("%H:%M", wxDateTime::UTC));
    f.m->options().EnableTime_UTC = false;
    bar->Tick(true);
    EXPECT_EQ(bar->GetStatusText(CStatusBar::kClock), wxDateTime::Now().Format("%H:%M"));
    // This proves the two formats differ here, so the two checks above could not both pass with
    // the option ignored.
    EXPECT_NE(wxDateTime::Now().Format("%H:%M"), wxDateTime::Now().Format("%H:%M", wxDateTime::UTC));
}

TEST(FramePanel, TrayQuestionAsksOrTakesTheRememberedAnswer) {
    FrameFixture f;
    ASSERT_TRUE(f.frame);
    auto& options = f.m->options();
    int asked = 0;
    int reply = wxID_YES;
    bool default_yes = false;
    // Asker() gives a replaceable callback by reference; the old one is kept and put back at the
    // end so later tests get the real box.
    auto saved = CTarvelFrame::Asker();
    // The stub counts calls, records which button was the default, and clears ask_again as a user
    // clearing the check box would.
    CTarvelFrame::Asker() = [&](wxWindow*, const wxString& message, bool yes, bool& ask_again) {
        ++asked;
        default_yes = yes;
        EXPECT_EQ(message, "Go to tray ?");
        ask_again = false;
        return reply;
    };
    using A = CTarvelFrame::TrayAnswer;
    // Without the confirmation the stored option decides, silently.
    options.Confirm_EnableTray = false;
    options.EnableTrayOnExit = true;
    EXPECT_EQ(f.frame->AskTray(tp::engine::kMsgGoToTray, options.EnableTrayOnExit), A::Tray);
    options.EnableTrayOnExit = false;
    EXPECT_EQ(f.frame->AskTray(tp::engine::kMsgGoToTray, options.EnableTrayOnExit), A::NoTray);
    EXPECT_EQ(asked, 0);
    // Asked: Cancel changes nothing; Yes stores the answer and the check box's state.
    options.Confirm_EnableTray = true;
    // Cancel: the default is No because EnableTrayOnExit was left false two steps above, and
    // Confirm_EnableTray stays on.
    reply = wxID_CANCEL;
    EXPECT_EQ(f.frame->AskTray(tp::engine::kMsgGoToTray, options.EnableTrayOnExit), A::Cancel);
    EXPECT_FALSE(default_yes);
    EXPECT_TRUE(options.Confirm_EnableTray);
    reply = wxID_YES;
    // Yes stores both the answer (tray) and ask_again (false), so the next question is skipped.
    EXPECT_EQ(f.frame->AskTray(tp::engine::kMsgGoToTray, options.EnableTrayOnExit), A::Tray);
    EXPECT_TRUE(options.EnableTrayOnExit);
    EXPECT_FALSE(options.Confirm_EnableTray);
    EXPECT_EQ(asked, 2);
    // Closing with the stored answer "tray" keeps the program: the frame is not destroyed.
    EXPECT_FALSE(f.frame->Close());
    pump(100);
    EXPECT_EQ(wxTheApp->GetTopWindow(), f.frame);
    CTarvelFrame::Asker() = saved;
    options.EnableTrayOnExit = false;
}

TEST(FramePanel, ThePromptUnderThePanesActsOnTheActivePane) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // The prompt under the panes is the same object the panel hands out as its prompt.
    CPrompt* prompt = f.panel->HostPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt, f.panel->GetPrompt());
    const fs::path sub = f.folder("work/sub");
    f.panel->ActivatePane(1);
    ASSERT_TRUE(f.panel->OpenInPane(1, wxString::FromUTF8(sub.string())));
    EXPECT_EQ(CPaneHost::Active(), f.panel);
    // The prompt's dir label is the active pane's folder followed by ">".
    EXPECT_EQ(tp::app::find_control<wxStaticText>(prompt, "dir")->GetLabelText(),
              wxString::FromUTF8(sub.string()) + ">");
    // ChangeValue sets the text without a text-changed event; Execute runs cd .. in pane 1, from
    // work/sub to work, and the label follows.
    prompt->Command()->ChangeValue("cd ..");
    ASSERT_TRUE(prompt->Execute());
    EXPECT_EQ(f.panel->GetPaneFolder(1), wxString::FromUTF8((f.box.dir / "work").string()));
    EXPECT_EQ(tp::app::find_control<wxStaticText>(prompt, "dir")->GetLabelText(),
              wxString::FromUTF8((f.box.dir / "work").string()) + ">");
}

// While the prompt has the focus the text chords edit its line: Ctrl+A selects the text (not every
// file, which the next Enter would run), the clipboard keys move text, Ctrl+Z takes a change back.
TEST(FramePanel, ThePromptKeepsTheTextChords) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    const fs::path work = f.folder("work");
    // Two files in the pane, so a Ctrl+A that reached the file list would leave a selection to
    // see.
    for (const char* name : {"a.txt", "b.txt"})
        tp::test::write_file(work / name, name);
    ASSERT_TRUE(f.panel->OpenInPane(0, wxString::FromUTF8(work.string())));
    f.panel->ActivatePane(0);
    auto* pane = static_cast<CPane*>(f.panel->GetPane(0));
    CPromptComboBox* field = f.panel->HostPrompt()->Command();
    f.frame->Raise();
    // The field gets the focus and events are pumped so the simulated keys land in it.
    field->SetFocus();
    pump(200);
    wxUIActionSimulator keys;
    auto chord = [&keys](int key, int modifiers) {
        keys.Char(key, modifiers);
        pump(120);
    };
    // Opens, reads and closes the clipboard on each call; an empty string when it cannot be opened
    // or holds no text.
    auto clipboard_text = [] {
        wxString text;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = data.GetText();
            wxTheClipboard->Close();
        }
        return text;
    };
    keys.Text("echo one two");
    pump(200);
    ASSERT_EQ(field->GetValue(), "echo one two");

    chord('A', wxMOD_CONTROL);
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // 12 is the length of "echo one two": the whole line is selected.
    EXPECT_EQ(to, 12);
    EXPECT_TRUE(pane->GetSelection().empty()) << "Ctrl+A selected the files";
    chord('C', wxMOD_CONTROL);
    EXPECT_EQ(clipboard_text(), "echo one two");

    // End then three Shift+Left select the last three characters, "two".
    chord(WXK_END, wxMOD_NONE);
    for (int i = 0; i < 3; ++i)
        chord(WXK_LEFT, wxMOD_SHIFT);
    field->GetSelection(&from, &to);
    EXPECT_EQ(field->GetRange(from, to), "two");
    chord('X', wxMOD_CONTROL);
    EXPECT_EQ(field->GetValue(), "echo one ");
    EXPECT_EQ(clipboard_text(), "two");
    chord(WXK_HOME, wxMOD_NONE);
    chord('V', wxMOD_CONTROL);
    EXPECT_EQ(field->GetValue(), "twoecho one ");
    // The first Ctrl+Z takes back the paste, the second the cut, so two steps are kept.
    chord('Z', wxMOD_CONTROL);
    EXPECT_EQ(field->GetValue(), "echo one ");
    chord('Z', wxMOD_CONTROL);
    EXPECT_EQ(field->GetValue(), "echo one two");
    // Escape empties the line.
    chord(WXK_ESCAPE, wxMOD_NONE);
    EXPECT_EQ(field->GetValue(), "");

    EXPECT_TRUE(pane->GetSelection().empty());
    // Both files still exist: no chord reached the pane, and no Enter ran anything on them.
    EXPECT_TRUE(fs::exists(work / "a.txt") && fs::exists(work / "b.txt"));
    wxWindow* focus = wxWindow::FindFocus();
    // The focus may be the combo itself or a child window inside it.
    EXPECT_TRUE(focus == field || (focus && focus->GetParent() == field)) << "the focus left the prompt";
}

// Help that finds no documentation to open (the tests run beside no installed copy) says so.
TEST(FramePanel, HelpThatCannotOpenTheDocumentationSaysTheBrowserFailed) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // The application's own command table, the last stage of the route.
    CShellCommands shell;
    tp::test::DialogDriver driver;
    driver.then(tp::test::DialogDriver::answer(wxID_OK));
    // drive() runs the lambda while the driver answers each modal dialog with OK; seen keeps each
    // dialog's text.
    EXPECT_TRUE(tp::test::drive(
        [&] {
            wxCommandEvent help(wxEVT_MENU, wxID_HELP);
            shell.ProcessEvent(help);
        },
        driver));
    ASSERT_EQ(driver.seen.size(), 1u);
    // rfind(prefix, 0) == 0 is a starts-with check on the message.
    EXPECT_EQ(driver.seen[0].rfind("Failed to launch browser", 0), 0u) << driver.seen[0];
}

TEST(FramePanel, TheTrayQuestionBoxOnMinimiseKeepsItsAnswerAndItsCheckBox) {
    FrameFixture f;
    ASSERT_TRUE(f.frame);
    auto& options = f.m->options();
    options.Confirm_EnableTray = true;
    options.EnableTrayOnMinimize = true;
    tp::test::ModalDialogs dialogs;
    wxString message;
    int default_button = 0;
    bool box_checked = false;
    wxString check_text;
    dialogs.answer([&](wxDialog* d) {
        auto* box = dynamic_cast<wxRichMessageDialog*>(d);
        if (!box) return int(wxID_CANCEL);
        message = box->GetMessage();
        // wxNO_DEFAULT set means No is the default button; otherwise Yes.
        default_button = box->GetMessageDialogStyle() & wxNO_DEFAULT ? wxID_NO : wxID_YES;
        box_checked = box->IsCheckBoxChecked();
        check_text = box->GetCheckBoxText();
        // The check box is set again unchecked, as a user clearing it would, before answering No.
        box->ShowCheckBox(check_text, false); // the user clears it: do not ask again
        return int(wxID_NO);
    });
    wxCommandEvent minimise(wxEVT_MENU, wxID_ICONIZE_FRAME);
    f.frame->GetEventHandler()->ProcessEvent(minimise);
    pump(100);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(message, "Minimize to tray ?");
    EXPECT_EQ(default_button, wxID_YES) << "the stored answer is the default";
    EXPECT_TRUE(box_checked);
    EXPECT_EQ(check_text, "Always show this dialog");
    // No: a plain minimise, remembered, and no question next time.
    EXPECT_FALSE(options.EnableTrayOnMinimize);
    EXPECT_FALSE(options.Confirm_EnableTray);
    EXPECT_EQ(f.m->tray_icon(), nullptr);
    // The frame is restored first so the second minimise is a real one; the count staying at 1
    // shows no question was asked.
    f.frame->Iconize(false);
    f.frame->GetEventHandler()->ProcessEvent(minimise);
    pump(100);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(dialogs.unexpected, 0);
    EXPECT_EQ(f.m->tray_icon(), nullptr);
}

TEST(FramePanel, CtrlTabListsTheSixPlacesAndFocusesTheChosenOne) {
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    f.frame->Raise();
    f.panel->ActivatePane(1);
    pump(200);
    tp::test::ModalDialogs dialogs;
    // Each call installs a new answer that records the list's entries and current selection, picks
    // the given row and answers OK.
    auto choose = [&](int index) {
        std::vector<wxString> places;
        int current = -1;
        dialogs.answer([&](wxDialog* d) {
            auto* choice = dynamic_cast<wxSingleChoiceDialog*>(d);
            if (!choice) return int(wxID_CANCEL);
            for (wxWindow* w : d->GetChildren()) {
                if (auto* list = dynamic_cast<wxListBox*>(w)) {
                    // The entries are read from the list box among the dialog's children.
                    for (unsigned i = 0; i < list->GetCount(); ++i) places.push_back(list->GetString(i));
                }
            }
            current = choice->GetSelection();
            choice->SetSelection(index);
            return int(wxID_OK);
        });
        f.command("ctrltab");
        pump(100);
        return std::pair(places, current);
    };
    // Row 5 is Prompt; the current row is 4 (Right panel) because pane 1 was active.
    auto [places, current] = choose(5);
    EXPECT_EQ(places, (std::vector<wxString>{"Tree", "Left tree", "Left panel", "Right tree", "Right panel", "Prompt"}));
    EXPECT_EQ(current, 4) << "the right pane has the focus";
    EXPECT_EQ(f.panel->CurrentFocusTarget(), 5);
    // A tree that is hidden is shown to take the focus.
    EXPECT_EQ(choose(1).second, 5);
    EXPECT_TRUE(f.panel->IsPaneTreeShown(0));
    EXPECT_EQ(f.panel->GetActiveSide(), 0);
    EXPECT_EQ(f.panel->CurrentFocusTarget(), 1);
    // Row 0, the shared tree, shows its bar and takes the focus.
    choose(0);
    EXPECT_TRUE(f.panel->IsBarShown("tree"));
    EXPECT_EQ(f.panel->CurrentFocusTarget(), 0);
    EXPECT_EQ(dialogs.unexpected, 0);
}
