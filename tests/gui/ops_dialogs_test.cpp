// The progress and confirmation dialogs of the file operations, driven in process: a copy runs
// inside the progress dialog and the overwrite question is answered by clicking its buttons.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "fs/classes.h"
#include "fs/driver_calls.h"
#include "fs/fs.h"
#include "fs/fs_handles.h"
#include "gui/gui_test_support.h"
#include "ops/confirm_dialog.h"
#include "ops/file_progress_dialog.h"
#include "ops/gauge_msg_hook.h"
#include "ops/local_copy_progress.h"
#include "ops/engine/op_texts.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"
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

TEST(OpsDialogs, ProgressShowsTheFileAndATimeLeftThatSkippedFilesDoNotSpoil) {
    auto* d = new CDPFileProgressDialog(nullptr, OperationKind::Copy, "1000 B", true);
    d->Show();
    d->file_begin("/from/big.bin", "/to/big.bin", 200);
    double now = 0;
    ProgressMeter m;
    m.set_clock([&] { return now; });
    m.start(1000);
    m.begin_file(200);
    now = 2;
    m.add_chunk(200);
    m.skip_file(600); // an overwrite answered No: done at once, not at 100 bytes a second
    d->progress(m);
    std::vector<std::string> labels;
    for (wxWindow* w : d->GetChildren())
        if (auto* t = dynamic_cast<wxStaticText*>(w)) labels.push_back(t->GetLabel().utf8_string());
    d->Destroy();
    auto shows = [&](const std::string& text) {
        return std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shows("/from/big.bin"));
    EXPECT_TRUE(shows("/to/big.bin"));
    EXPECT_TRUE(shows("0:02")) << "200 bytes left at 100 bytes a second";
    tp::test::pump(50);
}

// The other windows stay disabled from the first yield until the dialog goes, rather than being
// disabled and enabled again around each yield: the toolkit redraws a whole window each time, and
// with a yield for every file a copy of thousands of small files (a large zip) took an hour.
TEST(OpsDialogs, ProgressKeepsTheOtherWindowsDisabledUntilItGoes) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    auto* d = new CDPFileProgressDialog(frame, OperationKind::Copy, "2 B", true);
    d->Show();
    d->file_begin("/from/a", "/to/a", 1);
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_TRUE(d->running());
    d->file_begin("/from/b", "/to/b", 1);
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_TRUE(d->IsEnabled());
    d->Destroy();
    EXPECT_TRUE(frame->IsEnabled());
    frame->Destroy();
    tp::test::pump(50);
}

namespace {

// A copy that a driver makes on its own (the local copy of a file of another driver). It reads
// one byte at a time, slowly, until `release` answers true (asked before every read), so that it
// runs as long as the test wants.
struct SlowCopy {
    static inline const tp::fs::FSFileOps* plain = nullptr;
    static inline const std::function<bool()>* release = nullptr;
    static int64_t read(tp::fs::FSFile* f, void* buf, size_t n) {
        if (release && (*release)()) release = nullptr;
        if (release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            n = std::min<size_t>(n, 1);
        }
        return plain->read(f, buf, n);
    }
};

wxProgressDialog* copying_dialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxProgressDialog*>(w);
            d && d->IsShown() && d->GetTitle() == progress_title(OperationKind::Copy))
            return d;
    return nullptr;
}

} // namespace

TEST(OpsDialogs, LongCopiesOfTheDriversShowTheLightDialogOnlyAfterTheirDelay) {
    // The program's main loop runs while drivers copy; without one the toolkit's progress dialog
    // makes a loop of its own that yields after its end.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    tp::test::TempDir dir;
    tp::fs::FSRoot root;
    ASSERT_EQ(tp::fs::root_init(&root), 0);
    root.temp_dir = dir.str();
    root.copy_buffer = 4096;
    install_local_copy_progress(&root);
    tp::fs::FSDriver* mem = tp::fs::kMemoryClass.mount_path(&root, nullptr, "mem", 0, {});
    ASSERT_NE(mem, nullptr);
    const std::string content(64 * 1024, 'x');
    {
        tp::fs::CFSFile out(driver_open_file(mem, "big.bin", tp::fs::kOpenNew, nullptr));
        ASSERT_TRUE(out.is_open());
        ASSERT_EQ(out.get()->ops->write(out.get(), content.data(), content.size()),
                  static_cast<int64_t>(content.size()));
    }
    // The local copy of big.bin, slow until `release` answers true; its path goes to `local`.
    auto copy = [&](const std::function<bool()>& release, std::string* local) {
        tp::fs::CFSFile in(driver_open_file(mem, "big.bin", tp::fs::kOpenRead, nullptr));
        static tp::fs::FSFileOps slow;
        SlowCopy::plain = in.get()->ops;
        slow = *in.get()->ops;
        slow.read = &SlowCopy::read;
        in.get()->ops = &slow;
        SlowCopy::release = &release;
        tp::fs::FSFile* result = tp::fs::local_copy(in.get(), "test", local);
        SlowCopy::release = nullptr;
        in.get()->ops = SlowCopy::plain;
        const bool ok = result != nullptr;
        tp::fs::file_close(&result);
        return ok;
    };
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    // A quick copy never shows it.
    bool seen = false;
    std::string local;
    EXPECT_TRUE(copy([&] {
        seen = seen || copying_dialog();
        return true;
    }, &local));
    EXPECT_FALSE(seen || copying_dialog());
    EXPECT_EQ(tp::test::read_file(local), content);

    // A copy that goes on: the dialog comes, not before its delay; released, the copy ends and
    // the dialog goes.
    double first = -1;
    wxString message;
    EXPECT_TRUE(copy([&] {
        if (wxProgressDialog* d = copying_dialog(); d && first < 0) {
            first = seconds();
            message = d->GetMessage();
        }
        return first >= 0 || seconds() > 30;
    }, &local));
    EXPECT_GE(first, 3.0) << "the dialog came too early, or never";
    EXPECT_TRUE(message.StartsWith("mem/big.bin\n")) << message;
    EXPECT_TRUE(message.Contains(wxString::FromUTF8(local))) << message;
    tp::test::pump(100);
    EXPECT_EQ(copying_dialog(), nullptr);
    EXPECT_EQ(tp::test::read_file(local), content);

    // Cancel in the dialog stops the copy and leaves no scratch file.
    int clicks = 0;
    EXPECT_FALSE(copy([&] {
        if (wxProgressDialog* d = copying_dialog(); d && clicks == 0) {
            ++clicks;
            wxWindow* cancel = d->FindWindow(wxID_CANCEL);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(cancel);
            cancel->GetEventHandler()->ProcessEvent(click);
        }
        return seconds() > 60;
    }, &local));
    EXPECT_EQ(clicks, 1);
    tp::test::pump(100);
    EXPECT_EQ(copying_dialog(), nullptr);
    size_t files = 0;
    for (auto& e : stdfs::recursive_directory_iterator(dir / "test"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "the two finished copies, nothing of the cancelled one";
    tp::fs::driver_release(&mem);
    tp::fs::root_release(&root);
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
