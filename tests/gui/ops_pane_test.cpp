// The file operations in two panes, driven with the keys as a user would: F5 copies to the other
// pane (into a folder, under a new name), F6 moves (a rename on one file system), F8 deletes to
// the Trash, Ctrl+X / Ctrl+C and Ctrl+V go through the clipboard, a drag to the other pane copies;
// a folder is never copied into itself.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <map>
#include <thread>

#include "resources/xrc.h"
#include "engine/catalogue.h"
#include "gui/dialog_driver_support.h"
#include "gui/pane_support.h"
#include "ops/confirm_dialog.h"
#include "ops/file_copy_page.h"
#include "ops/file_progress_dialog.h"
#include "ops/file_selection_dialog.h"
#include "ops/properties_dialog.h"
#include "panes/engine/pane_format.h"
#include "panes/list_view_impl.h"
#include "support/pe_image.h"

namespace fs = std::filesystem;
using tp::test::DialogDriver;
using tp::test::PaneFixture;
using tp::test::ShownDialog;
using tp::test::read_file;
using tp::test::write_file;

namespace {

// Two panes on work/left and work/right, the left one active.
struct TwoPanes {
    // `f` owns the temporary folder, the frame and the two panes; `left` and `right` are the
    // folders the panes show.
    PaneFixture f;
    fs::path left, right;
    // The folders exist before open() asks the panes to show them.
    TwoPanes() {
        left = f.dir() / "work/left";
        right = f.dir() / "work/right";
        fs::create_directories(left);
        fs::create_directories(right);
    }
    // Both panes must open their folders, and the left one becomes active. The pump then gives the
    // frame time to settle before any keys are sent.
    void open() {
        f.open_frame();
        ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(left.string())));
        ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8(right.string())));
        f.left->Activate();
        tp::test::pump(100);
    }
    // Presses `key` with the cursor on `name` in the active pane and waits until the driver has
    // answered every dialog.
    void run(CPane* pane, const std::string& name, const std::string& keys, DialogDriver& driver) {
        // Activates the given pane, which may be the right one, and puts its cursor on `name`. The
        // short pump lets that take effect before the keys go out.
        pane->Activate();
        pane->FocusName(name);
        tp::test::pump(50);
        EXPECT_TRUE(tp::test::press_and_drive(keys, driver)) << keys;
    }
};

// The operation dialog's page, to read or type the target.
CFileCopyPage* copy_page(ShownDialog& shown) {
    // Null when the shown dialog is not an operation dialog or its page is not a copy page;
    // callers treat null as a failure and cancel.
    auto* d = dynamic_cast<CFileSelectionDialog*>(shown.dialog);
    return d ? dynamic_cast<CFileCopyPage*>(d->GetPage()) : nullptr;
}

// Captures `text` by value, so the step outlives the caller's string. `shown_target` receives the
// target box as the dialog offered it, before anything is typed. An empty `text` keeps that
// offered target.
DialogDriver::Step type_target(std::string text, std::string* shown_target = nullptr) {
    return [text, shown_target](ShownDialog& shown) -> int {
        CFileCopyPage* page = copy_page(shown);
        EXPECT_NE(page, nullptr);
        if (!page) return wxID_CANCEL;
        if (shown_target) *shown_target = page->GetTargetBox()->GetValue().utf8_string();
        if (!text.empty()) page->GetTargetBox()->SetValue(wxString::FromUTF8(text));
        return DialogDriver::press(wxID_OK)(shown);
    };
}

// A step that fills the controls of the operation dialog's page, then presses OK.
DialogDriver::Step fill_page(std::function<void(CFileSelectionPanel*)> fill) {
    // A dialog without the expected page is cancelled rather than confirmed, so the operation does
    // not run with unfilled controls.
    return [fill](ShownDialog& shown) -> int {
        auto* d = dynamic_cast<CFileSelectionDialog*>(shown.dialog);
        auto* page = d ? dynamic_cast<CFileSelectionPanel*>(d->GetPage()) : nullptr;
        EXPECT_NE(page, nullptr);
        if (!page) return DialogDriver::press(wxID_CANCEL)(shown);
        fill(page);
        return DialogDriver::press(wxID_OK)(shown);
    };
}

// `st` is zeroed, so a path that cannot be stat'ed reads as inode 0. The tests compare inodes to
// tell a rename from a copy.
ino_t inode(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_ino;
}

} // namespace

// Three copies to the right pane: with the offered target (the full path under the right folder),
// under a typed relative name, and a whole folder tree.
TEST(OpsPane, F5CopiesIntoTheOtherPaneOrUnderANewName) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "a.txt", "alpha");
    fs::create_directories(t.left / "tree/inner");
    write_file(t.left / "tree/inner/deep.txt", "deep");
    t.open();

    std::string offered;
    DialogDriver plain;
    plain.then(type_target("", &offered));
    t.run(t.f.left, "a.txt", "F5", plain);
    EXPECT_EQ(offered, (t.right / "a.txt").string());
    EXPECT_EQ(read_file(t.right / "a.txt"), "alpha");
    // The source is left as it was.
    EXPECT_EQ(read_file(t.left / "a.txt"), "alpha");
    EXPECT_EQ(plain.unexpected, 0);

    DialogDriver renamed;
    renamed.then(type_target("b.txt")); // relative to the other pane's folder
    t.run(t.f.left, "a.txt", "F5", renamed);
    EXPECT_EQ(read_file(t.right / "b.txt"), "alpha");

    DialogDriver folder;
    folder.then(type_target(""));
    t.run(t.f.left, "tree", "F5", folder);
    EXPECT_EQ(read_file(t.right / "tree/inner/deep.txt"), "deep");
    // The other pane shows what arrived.
    EXPECT_TRUE(PaneFixture::wait_until([&] {
        auto rows = PaneFixture::rows(t.f.right);
        return std::find(rows.begin(), rows.end(), "tree") != rows.end() &&
               std::find(rows.begin(), rows.end(), "b.txt") != rows.end();
    }));
    PaneFixture::screenshot(t.f.frame, "ops_after_copy");
}

// Both folders lie under one fixture folder, so the move is expected to be a rename. An unchanged
// inode proves the file was not copied and deleted.
TEST(OpsPane, F6MovesByRenamingOnOneFileSystem) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    fs::create_directories(t.left / "tree");
    write_file(t.left / "tree/f.txt", "f");
    const ino_t before = inode(t.left / "tree/f.txt");
    t.open();
    DialogDriver driver;
    driver.then(type_target(""));
    t.run(t.f.left, "tree", "F6", driver);
    EXPECT_FALSE(fs::exists(t.left / "tree"));
    EXPECT_EQ(read_file(t.right / "tree/f.txt"), "f");
    EXPECT_EQ(inode(t.right / "tree/f.txt"), before);
    EXPECT_EQ(driver.unexpected, 0);
}

// The typed target lies inside the folder being copied. The steps are: the operation dialog, the
// "Recursion" box, then the operation dialog again, which is cancelled. Hence three seen dialogs.
TEST(OpsPane, AFolderIsNotCopiedIntoItself) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    fs::create_directories(t.left / "tree");
    write_file(t.left / "tree/f.txt", "f");
    t.open();
    DialogDriver driver;
    driver.then(type_target((t.left / "tree/inner").string()))
        .then(DialogDriver::answer(wxID_OK))       // "Recursion"
        .then(DialogDriver::press(wxID_CANCEL));   // the dialog stays open after the refusal
    t.run(t.f.left, "tree", "F5", driver);
    ASSERT_EQ(driver.seen.size(), 3u);
    EXPECT_EQ(driver.seen[1], tp::engine::catalogue_text(tp::engine::kMsgRecursion).utf8_string());
    // The refusal must come before anything is created under the source.
    EXPECT_FALSE(fs::exists(t.left / "tree/inner"));
    EXPECT_EQ(driver.unexpected, 0);
}

// The trash lives under the fixture's data folder, in the freedesktop Trash layout: the file under
// files/ and a .trashinfo under info/ holding the original path and a deletion date. The date
// itself is not checked.
TEST(OpsPane, F8DeletesToTheTrashWithARestorableRecord) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "old.txt", "old");
    t.open();
    DialogDriver driver;
    driver.then(DialogDriver::press(wxID_OK))   // the delete page, method: trash
        .then(DialogDriver::press(wxID_YES));   // "Are you sure you want to delete this file ?"
    t.run(t.f.left, "old.txt", "F8", driver);
    EXPECT_FALSE(fs::exists(t.left / "old.txt"));
    const fs::path trash = t.f.dir() / "data/Trash";
    EXPECT_EQ(read_file(trash / "files/old.txt"), "old");
    const std::string info = read_file(trash / "info/old.txt.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + (t.left / "old.txt").string() + "\nDeletionDate="), std::string::npos)
        << info;
    EXPECT_EQ(driver.unexpected, 0);
}

// Pasting with the cursor on ".." makes the right pane's folder the target, offered with a
// trailing "/". In the second part the later copy overrides the earlier cut of the same file, so
// both files remain.
TEST(OpsPane, CutAndPasteMovesCopyAndPasteCopies) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "cut.txt", "c");
    write_file(t.left / "copied.txt", "k");
    t.open();

    DialogDriver none;
    t.run(t.f.left, "cut.txt", "ctrl+x", none);
    DialogDriver paste_move;
    std::string offered;
    paste_move.then(type_target("", &offered));
    t.run(t.f.right, "..", "ctrl+v", paste_move);
    EXPECT_EQ(offered, t.right.string() + "/");
    EXPECT_FALSE(fs::exists(t.left / "cut.txt"));
    EXPECT_EQ(read_file(t.right / "cut.txt"), "c");

    // The same file cut before and copied now: the paste copies.
    t.run(t.f.left, "copied.txt", "ctrl+x", none);
    t.run(t.f.left, "copied.txt", "ctrl+c", none);
    DialogDriver paste_copy;
    paste_copy.then(type_target(""));
    t.run(t.f.right, "..", "ctrl+v", paste_copy);
    EXPECT_EQ(read_file(t.left / "copied.txt"), "k");
    EXPECT_EQ(read_file(t.right / "copied.txt"), "k");
    EXPECT_EQ(none.unexpected + paste_move.unexpected + paste_copy.unexpected, 0);
}

// All three files are copied to the right pane, where "2" already exists. "1" goes through, "2"
// raises the overwrite question, and while that is shown the step clicks Cancel on the progress
// dialog, then answers Yes to overwriting. The cancel question follows and gets Yes, so "3" is
// never copied.
TEST(OpsPane, CancelAsksAndStopsTheCopy) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    for (const char* n : {"1", "2", "3"})
        write_file(t.left / n, std::string("new") + n);
    write_file(t.right / "2", "old2");
    t.open();
    PaneFixture::command(t.f.left, wxID_SELECTALL);
    DialogDriver driver;
    driver.then(type_target(""))
        // The overwrite question for "2": meanwhile the user presses Cancel on the progress.
        .then([](ShownDialog& shown) -> int {
            EXPECT_NE(dynamic_cast<CConfirmDialog*>(shown.dialog), nullptr);
            // Sends a button event straight to the Cancel button of every open progress dialog, as
            // a click would.
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* progress = dynamic_cast<CDPFileProgressDialog*>(w)) {
                    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                    progress->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
                }
            return DialogDriver::press(wxID_YES)(shown);
        })
        .then(DialogDriver::answer(wxID_YES)); // "Do you really want to cancel ?"
    t.run(t.f.left, "1", "F5", driver);
    ASSERT_EQ(driver.seen.size(), 3u);
    EXPECT_EQ(driver.seen[2], tp::engine::catalogue_text(tp::engine::kMsgReallyCancel).utf8_string());
    EXPECT_EQ(read_file(t.right / "1"), "new1");
    EXPECT_FALSE(fs::exists(t.right / "3"));
    EXPECT_EQ(read_file(t.left / "3"), "new3");
    EXPECT_EQ(driver.unexpected, 0);
}

// No key presses here, so xdotool is not needed. Each command runs through drive() with a step
// that fills the dialog. Length: the box shows 10 and 4 keeps "0123". Time: the file's mtime must
// be 2020-01-02 03:04:05 local time. Case: choice 1 turns both name and extension to upper case,
// and the cursor follows the renamed file.
TEST(OpsPane, CaseLengthAndTimeThroughTheirDialogs) {
    TwoPanes t;
    write_file(t.left / "Name.txt", "0123456789");
    t.open();
    // Returns a callable for drive(), capturing `t` by reference and the command name by value.
    auto command = [&](const char* name) { return [&t, name] { PaneFixture::command(t.f.left, name); }; };
    t.f.left->FocusName("Name.txt");

    DialogDriver length;
    length.then(fill_page([](CFileSelectionPanel* p) {
        EXPECT_EQ(p->Find<wxTextCtrl>("edit1")->GetValue(), "10");
        p->Find<wxTextCtrl>("edit1")->SetValue("4");
    }));
    EXPECT_TRUE(tp::test::drive(command("change_len"), length));
    EXPECT_EQ(read_file(t.left / "Name.txt"), "0123");

    DialogDriver touch;
    touch.then(fill_page([](CFileSelectionPanel* p) {
        p->Find<wxDatePickerCtrl>("date")->SetValue(wxDateTime(2, wxDateTime::Jan, 2020));
        // The time is formatted with %X, the locale's time format, the same locale the dialog
        // reads it in.
        p->Find<wxTextCtrl>("time")->SetValue(wxDateTime(1, wxDateTime::Jan, 2020, 3, 4, 5).Format("%X"));
    }));
    EXPECT_TRUE(tp::test::drive(command("touch"), touch));
    struct stat st {};
    ASSERT_EQ(stat((t.left / "Name.txt").c_str(), &st), 0);
    // GetTicks converts the local date and time to seconds since the epoch, which is what st_mtime
    // holds.
    EXPECT_EQ(st.st_mtime, wxDateTime(2, wxDateTime::Jan, 2020, 3, 4, 5).GetTicks());

    DialogDriver upper;
    upper.then(fill_page([](CFileSelectionPanel* p) { p->Find<wxChoice>("combo")->SetSelection(1); }));
    EXPECT_TRUE(tp::test::drive(command("change_case"), upper));
    EXPECT_TRUE(fs::exists(t.left / "NAME.TXT"));
    EXPECT_FALSE(fs::exists(t.left / "Name.txt"));
    EXPECT_EQ(PaneFixture::cursor_name(t.f.left), "NAME.TXT");
    EXPECT_EQ(length.unexpected + touch.unexpected + upper.unexpected, 0);
}

// "YWJj" is the Base64 of "abc", and 352441c2 is the standard CRC-32 of "abc". The checksum's
// first dialog is confirmed with OK, and the second shows the result.
TEST(OpsPane, Base64AndChecksumOfTheSelection) {
    TwoPanes t;
    write_file(t.left / "abc", "abc");
    t.open();
    t.f.left->FocusName("abc");
    DialogDriver to64;
    to64.then(DialogDriver::press(wxID_OK)); // "Create .base64 text file ?"
    EXPECT_TRUE(tp::test::drive([&] { PaneFixture::command(t.f.left, "base64_to"); }, to64));
    EXPECT_EQ(read_file(t.left / "abc.base64"), "YWJj");

    t.f.left->FocusName("abc");
    DialogDriver crc;
    crc.then(DialogDriver::press(wxID_OK)).then(DialogDriver::answer(wxID_OK));
    EXPECT_TRUE(tp::test::drive([&] { PaneFixture::command(t.f.left, "checksum_crc"); }, crc));
    ASSERT_EQ(crc.seen.size(), 2u);
    EXPECT_EQ(crc.seen[1], "abc: 352441c2\n");
    EXPECT_EQ(to64.unexpected + crc.unexpected, 0);
}

// Starting from 0644 and leaving the owner control alone, the expected 0660 means combo2 at access
// 3 gives the group read and write, and combo3 at 0 leaves others nothing.
TEST(OpsPane, PropertiesRenameAndChangeTheAccess) {
    TwoPanes t;
    write_file(t.left / "item.txt", "x");
    fs::permissions(t.left / "item.txt", fs::perms(0644));
    t.open();
    t.f.left->FocusName("item.txt");
    DialogDriver driver;
    driver.then([](ShownDialog& shown) -> int {
        auto* d = dynamic_cast<CDPPropertiesDialog*>(shown.dialog);
        EXPECT_NE(d, nullptr);
        if (!d) return DialogDriver::press(wxID_CANCEL)(shown);
        auto* info = tp::app::find_control<CInfoListCtrl>(d, "list0");
        EXPECT_TRUE(info && info->GetItemCount() >= 6);
        tp::app::find_control<wxTextCtrl>(d, "edit")->SetValue("renamed.txt");
        tp::app::find_control<CAccessComboBox>(d, "combo3")->SetAccess(0);
        tp::app::find_control<CAccessComboBox>(d, "combo2")->SetAccess(3);
        return DialogDriver::press(wxID_OK)(shown);
    });
    t.run(t.f.left, "item.txt", "alt+Return", driver);
    EXPECT_FALSE(fs::exists(t.left / "item.txt"));
    // Masked with perms::all so that only the permission bits are compared.
    EXPECT_EQ(fs::status(t.left / "renamed.txt").permissions() & fs::perms::all, fs::perms(0660));
    EXPECT_EQ(PaneFixture::cursor_name(t.f.left), "renamed.txt");
    EXPECT_EQ(driver.unexpected, 0);
}

// The owner and the group read as names (as `id` names them), and a folder's times whose write
// time was set back read as that time.
TEST(OpsPane, PropertiesNameTheOwnerAndGroup) {
    // The times are set before the panes open, so the listing and the dialog read the new values.
    TwoPanes t;
    fs::create_directories(t.left / "kept");
    const struct timespec old_times[2] = {{1577880000, 0}, {1577880000, 0}}; // 2020-01-01
    // Flag 0 sets access and write times through symbolic links; the folder is a plain one.
    ASSERT_EQ(utimensat(AT_FDCWD, (t.left / "kept").c_str(), old_times, 0), 0);
    t.open();
    t.f.left->FocusName("kept");
    wxString owner, group, created;
    DialogDriver driver;
    driver.then([&](ShownDialog& shown) -> int {
        if (auto* label = tp::app::find_control<wxStaticText>(shown.dialog, "static1"))
            owner = label->GetLabel();
        if (auto* box = tp::app::find_control<wxComboBox>(shown.dialog, "combo1")) group = box->GetValue();
        if (auto* info = tp::app::find_control<CInfoListCtrl>(shown.dialog, "list0"))
            for (long i = 0; i < info->GetItemCount(); ++i)
                if (info->GetItemText(i, 0) == "Created") created = info->GetItemText(i, 1);
        return DialogDriver::press(wxID_CANCEL)(shown);
    });
    t.run(t.f.left, "kept", "alt+Return", driver);
    // First line of `id` output, e.g. the user's name for -un and the primary group's name for
    // -gn.
    auto id = [](const char* option) {
        std::string out = tp::test::run({"id", option}).out;
        return wxString::FromUTF8(out.substr(0, out.find('\n')));
    };
    EXPECT_EQ(owner, id("-un"));
    EXPECT_EQ(group, id("-gn"));
    const auto& o = t.f.module().options();
    // The "Created" row must be formatted with the same UTC and today/yesterday options the pane
    // uses, relative to now.
    EXPECT_EQ(created, tp::panes::format_time(1577880000, {o.EnableTime_UTC, o.EnableTime_TodayYesterday},
                                              time(nullptr)));
    EXPECT_EQ(driver.unexpected, 0);
}

// A box with a short message is still as wide as its title needs: copying a folder into itself
// answers "Recursion" in a box whose title the window manager need not cut.
TEST(OpsPane, AShortMessageBoxIsAsWideAsItsTitle) {
    // The right pane shows left/sub, so F5 on "sub" targets the folder itself. The steps are: OK
    // on the operation dialog, measure and answer the "Recursion" box, then cancel the operation
    // dialog that stays open.
    TwoPanes t;
    fs::create_directories(t.left / "sub");
    t.open();
    ASSERT_TRUE(t.f.right->OpenPath(wxString::FromUTF8((t.left / "sub").string())));
    int box_width = 0, title_width = 0;
    DialogDriver driver;
    driver.then(DialogDriver::press(wxID_OK))
        .then([&](ShownDialog& shown) -> int {
            EXPECT_EQ(shown.text, "Recursion");
            // Measures each visible GTK message dialog; with one box open, the widths are that
            // box's. The list itself is freed with g_list_free below.
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next) {
                GtkWidget* w = GTK_WIDGET(l->data);
                if (!GTK_IS_MESSAGE_DIALOG(w) || !gtk_widget_get_visible(w)) continue;
                box_width = gtk_widget_get_allocated_width(w);
                // The title in the bold face of title bars.
                PangoLayout* layout = gtk_widget_create_pango_layout(w, gtk_window_get_title(GTK_WINDOW(w)));
                // A copy, because the context's font description belongs to the context; the copy
                // is freed once measured.
                PangoFontDescription* bold = pango_font_description_copy(
                    pango_context_get_font_description(pango_layout_get_context(layout)));
                pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
                pango_layout_set_font_description(layout, bold);
                pango_layout_get_pixel_size(layout, &title_width, nullptr);
                pango_font_description_free(bold);
                g_object_unref(layout);
            }
            g_list_free(windows);
            return DialogDriver::answer(wxID_OK)(shown);
        })
        .then(DialogDriver::press(wxID_CANCEL));
    t.run(t.f.left, "sub", "F5", driver);
    ASSERT_GT(title_width, 0) << "no message box";
    // Room for the title bar's icon and its buttons besides the title.
    EXPECT_GE(box_width, title_width + 100);
}

// The "more" list (list1) is read into a map by row title. Link time is only required to be
// non-empty, as its format follows the time options.
TEST(OpsPane, PropertiesOfAWindowsProgramShowItsKindLinkTimeAndVersion) {
    TwoPanes t;
    write_file(t.left / "tool.exe", tp::test::make_pe(true));
    t.open();
    t.f.left->FocusName("tool.exe");
    std::map<wxString, wxString> more;
    DialogDriver driver;
    driver.then([&](ShownDialog& shown) -> int {
        auto* list = tp::app::find_control<CInfoListCtrl>(shown.dialog, "list1");
        for (long i = 0; list && i < list->GetItemCount(); ++i)
            more[list->GetItemText(i, 0)] = list->GetItemText(i, 1);
        return DialogDriver::press(wxID_CANCEL)(shown);
    });
    t.run(t.f.left, "tool.exe", "alt+Return", driver);
    EXPECT_EQ(more["Executable"], "Win32");
    EXPECT_EQ(more["Version"], "1.2.3.4");
    EXPECT_FALSE(more["Link time"].empty());
    EXPECT_EQ(driver.unexpected, 0);
}

// F2 selects the title without the extension, so typing "new" replaces "old" and keeps ".txt".
TEST(OpsPane, F2RenamesInPlaceWithTheTitleSelected) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "old.txt", "o");
    t.open();
    DialogDriver none;
    t.run(t.f.left, "old.txt", "F2 n e w Return", none);
    EXPECT_TRUE(PaneFixture::wait_until([&] { return fs::exists(t.left / "new.txt"); }));
    EXPECT_FALSE(fs::exists(t.left / "old.txt"));
}

// Trace for the first line: End then BackSpace turns "old.txt" into "old.tx", "s" makes "old.txs",
// Home then Delete makes "ld.txs", and "n" gives "nld.txs". Then Ctrl+A selects the whole name and
// "z" replaces it.
TEST(OpsPane, KeysOfTheFrameEditTheNameInPlace) {
    // Delete (delete files), Backspace (folder up) and Ctrl+A (select all files) edit the name.
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "old.txt", "o");
    t.open();
    DialogDriver none;
    t.run(t.f.left, "old.txt", "F2 End BackSpace s Home Delete n Return", none);
    EXPECT_TRUE(PaneFixture::wait_until([&] { return fs::exists(t.left / "nld.txs"); }));
    t.run(t.f.left, "nld.txs", "F2 ctrl+a z Return", none);
    EXPECT_TRUE(PaneFixture::wait_until([&] { return fs::exists(t.left / "z"); }));
    EXPECT_EQ(none.unexpected, 0);
    // The folder did not change, so Backspace stayed in the editor.
    EXPECT_EQ(t.f.left->GetPath(), wxString::FromUTF8(t.left.string()));
    // A single unselected entry means Ctrl+A did not select all files.
    EXPECT_TRUE(t.f.left->GetSelection().size() == 1 && !t.f.left->GetSelection()[0]->selected);
}

// The folder name "outer/inner" is typed into the dialog's text box; both levels must be created,
// and the cursor lands on the first one.
TEST(OpsPane, F7MakesNestedFolders) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    t.open();
    DialogDriver driver;
    driver.then([](ShownDialog& shown) -> int {
        auto* text = dynamic_cast<wxTextCtrl*>(shown.dialog->FindWindow(3000));
        // Falls back to the last text control among the dialog's direct children when none has id
        // 3000.
        if (!text)
            for (wxWindow* c : shown.dialog->GetChildren())
                if (auto* t = dynamic_cast<wxTextCtrl*>(c)) text = t;
        EXPECT_NE(text, nullptr);
        if (text) text->SetValue("outer/inner");
        return DialogDriver::press(wxID_OK)(shown);
    });
    t.run(t.f.left, "..", "F7", driver);
    EXPECT_TRUE(fs::is_directory(t.left / "outer/inner"));
    EXPECT_EQ(PaneFixture::cursor_name(t.f.left), "outer");
}


TEST(OpsPane, TheClipboardSpeaksTheDesktopsFormats) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("xclip");
    TwoPanes t;
    write_file(t.left / "ours.txt", "o");
    write_file(t.left / "theirs.txt", "t");
    t.open();
    // What a pane cuts, the desktop's file managers read as a cut.
    DialogDriver none;
    t.run(t.f.left, "ours.txt", "ctrl+x", none);
    // Read through run_and_drive rather than run, since the app owns the clipboard here and has to
    // answer xclip while it reads.
    const tp::test::RunResult cut = tp::test::run_and_drive(
        {"xclip", "-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"}, none);
    EXPECT_EQ(cut.out, "cut\nfile://" + (t.left / "ours.txt").string());
    const tp::test::RunResult uris =
        tp::test::run_and_drive({"xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"}, none);
    EXPECT_NE(uris.out.find("file://" + (t.left / "ours.txt").string()), std::string::npos) << uris.out;

    // What another file manager cut, a pane pastes as a move.
    std::thread other([&] {
        tp::test::run({"timeout", "10", "xclip", "-quiet", "-loops", "3", "-selection", "clipboard", "-t",
                       "x-special/gnome-copied-files", "-i"},
                      {}, "cut\nfile://" + (t.left / "theirs.txt").string());
    });
    // Gives xclip time to take the clipboard before the paste.
    tp::test::pump(500);
    DialogDriver paste;
    paste.then(type_target(""));
    t.run(t.f.right, "..", "ctrl+v", paste);
    EXPECT_FALSE(fs::exists(t.left / "theirs.txt"));
    EXPECT_EQ(read_file(t.right / "theirs.txt"), "t");
    t.run(t.f.left, "ours.txt", "ctrl+c", none); // takes the clipboard back: the other side ends
    // Joins only after the Ctrl+C above has taken the clipboard, which ends xclip.
    other.join();
    EXPECT_EQ(none.unexpected + paste.unexpected, 0);
}

// Copies by dragging a row with the mouse through xdotool; the file must exist in both folders
// afterwards.
TEST(OpsPane, DraggingToTheOtherPaneCopies) {
    TP_REQUIRE_TOOL("xdotool");
    TwoPanes t;
    write_file(t.left / "dragged.txt", "d");
    t.open();
    t.f.left->FocusName("dragged.txt");
    tp::test::pump(100);
    CListViewImpl* from = t.f.left->GetFullList();
    CListViewImpl* to = t.f.right->GetFullList();
    const wxRect row = from->GetRowRect(t.f.left->GetDoc().cursor());
    // 20 px into the cursor row at half its height; the drop point is the centre of the right
    // list.
    const wxPoint start = from->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2));
    const wxPoint end = to->ClientToScreen(wxPoint(to->GetClientSize().x / 2, to->GetClientSize().y / 2));
    auto xy = [](int v) { return std::to_string(v); };
    // Press on the row, move along it past the drag threshold, then over to the other pane.
    std::vector<std::string> args = {"mousemove", xy(start.x), xy(start.y), "mousedown", "1", "sleep", "0.1",
                                     "mousemove", xy(start.x + 4), xy(start.y), "sleep", "0.05",
                                     "mousemove", xy(start.x + 16), xy(start.y), "sleep", "0.2"};
    for (int i = 1; i <= 20; ++i) {
        // Straight line in 20 steps, multiplied before dividing so that integer division does not
        // lose the step. For example, i = 10 is halfway, and i = 20 lands exactly on `end`.
        const wxPoint p = start + wxPoint((end.x - start.x) * i / 20, (end.y - start.y) * i / 20);
        for (const std::string& a : {std::string("mousemove"), xy(p.x), xy(p.y), std::string("sleep"), std::string("0.05")})
            args.push_back(a);
    }
    // Waits over the target before releasing, then gives the drop time to start.
    for (const char* a : {"sleep", "0.5", "mouseup", "1", "sleep", "0.3"})
        args.push_back(a);
    DialogDriver none;
    EXPECT_TRUE(tp::test::xdotool_and_drive(args, none));
    EXPECT_TRUE(PaneFixture::wait_until([&] { return fs::exists(t.right / "dragged.txt"); }));
    EXPECT_EQ(read_file(t.right / "dragged.txt"), "d");
    EXPECT_EQ(read_file(t.left / "dragged.txt"), "d");
}
