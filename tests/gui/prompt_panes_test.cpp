// The prompt under two real panes: the folder label follows the active pane, typed locations open
// in it, Ctrl+Enter writes the focused name, and favourites and the prompt reach the pane the user
// worked in last.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <memory>

#include "app/pane_pair_host.h"
#include "app/prompt.h"
#include "app/prompt_combo_box.h"
#include "resources/xrc.h"
#include "gui/pane_support.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;

namespace {

// Reads the path's bytes as UTF-8, the same form the checks below use for pane paths and the
// prompt's label.
wxString path_of(const fs::path& p) {
    return wxString::FromUTF8(p.string());
}

// Each test gets a frame with the left pane in work and the right pane in other, a pane-pair host
// over them, and the host's prompt in the frame's sizer, with the left pane active.
class PromptPanesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The space in "my sub" and "a file.txt" makes the quoting of typed and written names
        // matter.
        fs::create_directories(f.dir() / "work/my sub");
        fs::create_directories(f.dir() / "other");
        tp::test::write_file(f.dir() / "work/a file.txt", "x");
        // The module's own main window would compete for the active pane pair once it shows.
        if (wxWindow* main = wxTheApp->GetTopWindow()) main->Destroy();
        tp::test::pump(50);
        f.open_frame(wxSize(1000, 500));
        ASSERT_TRUE(f.left->OpenPath(path_of(f.dir() / "work")));
        ASSERT_TRUE(f.right->OpenPath(path_of(f.dir() / "other")));
        // The host is built only once both panes have opened their folders.
        host = std::make_unique<CPanePairHost>(f.left->GetParent(), f.left, f.right);
        prompt = host->CreatePrompt(f.frame);
        ASSERT_NE(prompt, nullptr);
        // Added to the frame's sizer and laid out so the prompt has a size and shows under the
        // panes.
        f.frame->GetSizer()->Add(prompt, 0, wxEXPAND);
        f.frame->Layout();
        // Left is activated last, so the label starts as the work folder followed by ">".
        f.left->Activate();
        tp::test::pump(100);
    }
    // Drops the host while the frame and panes held by f still exist.
    void TearDown() override { host.reset(); }

    wxString label() const { return tp::app::find_control<wxStaticText>(prompt, "dir")->GetLabelText(); }
    bool run(const wxString& text) {
        // ChangeValue sets the text without sending a text event; Execute's result says whether
        // the command was carried out.
        prompt->Command()->ChangeValue(text);
        return prompt->Execute();
    }

    PaneFixture f;
    std::unique_ptr<CPanePairHost> host;
    CPrompt* prompt = nullptr;
};

} // namespace

TEST_F(PromptPanesTest, TheLabelAndTheCommandsFollowTheActivePane) {
    EXPECT_EQ(CPaneHost::Active(), host.get());
    EXPECT_EQ(label(), path_of(f.dir() / "work") + ">");
    EXPECT_EQ(host->HostLocalFolders(),
              (std::vector<wxString>{path_of(f.dir() / "other"), path_of(f.dir() / "work")}));

    f.right->Activate();
    tp::test::pump(50);
    EXPECT_EQ(label(), path_of(f.dir() / "other") + ">");
    // Only the right pane, the active one, moves up to f.dir(); the left stays in work.
    ASSERT_TRUE(run("cd .."));
    EXPECT_EQ(f.right->GetPath(), path_of(f.dir()));
    EXPECT_EQ(label(), path_of(f.dir()) + ">");
    EXPECT_EQ(f.left->GetPath(), path_of(f.dir() / "work"));

    f.left->Activate();
    ASSERT_TRUE(run("\"my sub\""));
    EXPECT_EQ(f.left->GetPath(), path_of(f.dir() / "work/my sub"));
    EXPECT_FALSE(PaneFixture::screenshot(f.frame, "prompt_under_panes").empty());
}

TEST_F(PromptPanesTest, CtrlEnterInTheListWritesTheFocusedNameQuoted) {
    f.left->FocusName("a file.txt");
    prompt->Command()->ChangeValue("cat");
    // Caret 3 is just after "cat", so the quoted name goes in after a space and ends with one.
    prompt->Command()->SetCaret(3);
    EXPECT_TRUE(PaneFixture::command(f.left, wxID_APPLY));
    EXPECT_EQ(prompt->Command()->GetValue(), "cat \"a file.txt\" ");
    // On the parent entry the pane's folder is written.
    prompt->Command()->ChangeValue(wxString());
    f.left->FocusName("..");
    EXPECT_TRUE(PaneFixture::command(f.left, wxID_APPLY));
    EXPECT_EQ(prompt->Command()->GetValue(), path_of(f.dir() / "work") + " ");
}

TEST_F(PromptPanesTest, AFolderThePaneCannotOpenKeepsTheTextAndIsReportedOnce) {
    // Every modal dialog is answered with OK and counted; a message box's text is kept.
    tp::test::ModalDialogs dialogs;
    wxString message;
    dialogs.answer([&message](wxDialog* d) { // the pane's own message, and no other
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(d)) message = box->GetMessage();
        return int(wxID_OK);
    });
    EXPECT_FALSE(run("cd missing"));
    // One report only, the typed text stays, the pane keeps its folder, and nothing enters the
    // history.
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_TRUE(message.Contains(path_of(f.dir() / "work/missing"))) << message;
    EXPECT_EQ(prompt->Command()->GetValue(), "cd missing");
    EXPECT_EQ(f.left->GetPath(), path_of(f.dir() / "work"));
    EXPECT_TRUE(prompt->History().items().empty());
}
