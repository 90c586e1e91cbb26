// The progress and confirmation dialogs of the file operations, driven in process: a copy runs
// inside the progress dialog and the overwrite question is answered by clicking its buttons.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>

#include "fs/fs.h"
#include "gui/gui_test_support.h"
#include "ops/confirm_dialog.h"
#include "ops/file_progress_dialog.h"
#include "ops/gauge_msg_hook.h"
#include "ops/operation.h"
#include "ops/transfer.h"
#include "support/test_env.h"

namespace stdfs = std::filesystem;
using namespace tp::ops;

namespace {

// Presses a button of every confirmation dialog that shows up, in order of `ids`.
class Answerer : public wxTimer {
  public:
    explicit Answerer(std::vector<int> ids) : ids_(std::move(ids)) { Start(50); }
    int asked = 0;
    void Notify() override {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<CConfirmDialog*>(w);
            if (!d || !d->IsModal()) continue;
            int id = asked < static_cast<int>(ids_.size()) ? ids_[static_cast<size_t>(asked)] : wxID_YES;
            ++asked;
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(d->FindWindow(id));
            d->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
            return;
        }
    }

  private:
    std::vector<int> ids_;
};

TEST(OpsDialogs, CopyInsideTheProgressDialogWithOverwriteAnswers) {
    ASSERT_TRUE(tp::test::load_dp_resources());
    tp::test::TempDir dir;
    stdfs::create_directories(dir / "src");
    stdfs::create_directories(dir / "dst");
    for (const char* n : {"1", "2", "3"}) {
        tp::test::write_file(dir / "src" / n, std::string("new") + n);
        tp::test::write_file(dir / "dst" / n, std::string("old") + n);
    }
    tp::fs::FSRoot root;
    ASSERT_EQ(tp::fs::root_init(&root), 0);
    {
        OperationRecord r;
        r.kind = OperationKind::Copy;
        ASSERT_TRUE(r.source.open(&root, (dir / "src").string()));
        ASSERT_TRUE(r.target.open(&root, (dir / "dst").string()));
        r.names = {"1", "2", "3"};
        ASSERT_EQ(count_selection(&r), 0);
        // Yes for the first, No to all for the rest.
        Answerer answers({wxID_YES, CConfirmDialog::id_no_to_all()});
        auto* progress = new CDPFileProgressDialog(nullptr, r.kind, "9 B", true);
        progress->Show();
        TransferResult res = run_transfer(r, *progress);
        progress->Destroy();
        EXPECT_EQ(res.end, TransferEnd::Completed);
        EXPECT_EQ(answers.asked, 2);
    }
    tp::fs::root_release(&root);
    EXPECT_EQ(tp::test::read_file(dir / "dst/1"), "new1");
    EXPECT_EQ(tp::test::read_file(dir / "dst/2"), "old2");
    EXPECT_EQ(tp::test::read_file(dir / "dst/3"), "old3");
    tp::test::pump(50);
}

TEST(OpsDialogs, DeleteQuestionCanTurnItselfOff) {
    ASSERT_TRUE(tp::test::load_dp_resources());
    tp::test::TempDir dir;
    tp::test::write_file(dir / "a", "a");
    tp::test::write_file(dir / "b", "b");
    tp::fs::FSRoot root;
    ASSERT_EQ(tp::fs::root_init(&root), 0);
    tp::fs::FSTreeList list;
    std::string folder = dir.str().substr(1);
    ASSERT_EQ(tp::fs::list_selection(root.host, folder, {"a", "b"}, true, &list), 0);
    bool enable_delete = true;
    struct Unchecker : wxTimer {
        int asked = 0;
        void Notify() override {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* d = dynamic_cast<CConfirmDialog*>(w);
                if (!d || !d->IsModal()) continue;
                ++asked;
                if (auto* check = dynamic_cast<wxCheckBox*>(d->FindWindow(wxXmlResource::GetXRCID("check"))))
                    check->SetValue(false);
                d->EndModal(wxID_YES);
                return;
            }
        }
    } unchecker;
    unchecker.Start(50);
    auto* progress = new CDPFileProgressDialog(nullptr, OperationKind::Delete, "2 Files", true);
    progress->set_delete_confirmation(&enable_delete);
    progress->Show();
    DeleteResult res = run_delete(root.host, folder, list, DeleteMethod::Quick, *progress);
    progress->Destroy();
    tp::fs::root_release(&root);
    EXPECT_TRUE(res.completed);
    EXPECT_EQ(unchecker.asked, 1); // the second file is deleted without asking
    EXPECT_FALSE(enable_delete);
    EXPECT_FALSE(stdfs::exists(dir / "a"));
    EXPECT_FALSE(stdfs::exists(dir / "b"));
    tp::test::pump(50);
}

TEST(OpsDialogs, GaugeClampsItsValue) {
    wxFrame frame(nullptr, wxID_ANY, "g");
    auto* g = new CGaugeMsgHook(&frame);
    g->SetValue(150);
    EXPECT_EQ(g->GetValue(), 100);
    g->SetValue(-3);
    EXPECT_EQ(g->GetValue(), 0);
}

} // namespace
