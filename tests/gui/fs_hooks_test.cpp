// The file-system layer's questions as the application installs them: the password dialog of
// encrypted zip entries and the question before a changed disk image is written back. The
// dialogs are answered through a modal-dialog hook, as a user would answer them.
#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <vector>

#include "app/fs_hooks.h"
#include "panes/password_dialog.h"
#include "resources/xrc.h"
#include "engine/options.h"
#include "fs/cpm/dsk_image.h"
#include "fs/driver_calls.h"
#include "fs/fs.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace {

// Registers itself when constructed and unregisters when destroyed, so only dialogs shown inside
// its scope reach `answer`. Enter returns the answer's id, which the tests use as the dialog's
// result in place of the user's choice; asked counts the dialogs seen.
class Answers : public wxModalDialogHook {
  public:
    explicit Answers(std::function<int(wxDialog*)> answer) : answer_(std::move(answer)) { Register(); }
    ~Answers() override { Unregister(); }
    int asked = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        ++asked;
        return answer_(dialog);
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<int(wxDialog*)> answer_;
};

// Reads a file through the layer: "<error>" when it cannot be opened or read.
std::string read_through(tp::fs::FSRoot* root, const std::string& path) {
    using namespace tp::fs;
    // A non-zero result from resolve returns before a location exists, so there is nothing to
    // release.
    FSResolved r;
    if (resolve(root, path, registry(), &r) != 0) return "<error>";
    // The driver's path is the name alone at the location's top level, otherwise the folder and
    // name joined with '/'.
    const std::string inner = r.location.folder.empty() ? r.file_name : r.location.folder + "/" + r.file_name;
    std::string out = "<error>";
    if (FSFile* f = driver_open_file(r.location.driver, inner, kOpenRead, nullptr)) {
        out.clear();
        char buf[4096];
        int64_t n;
        while ((n = f->ops->read(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        if (n < 0) out = "<error>";
        file_close(&f);
    }
    location_release(&r.location);
    return out;
}

struct Hooks {
    tp::engine::COptions options;
    tp::fs::FSRoot root;
    // Resources are loaded and the root initialised before the hooks are installed; the destructor
    // removes the hooks before releasing the root. Password_zip is preset so the test can see it
    // prefilled.
    Hooks() {
        EXPECT_TRUE(tp::test::load_dp_resources());
        tp::fs::root_init(&root);
        options.Password_zip = "remembered";
        tp::app::install_fs_hooks(root, options);
    }
    ~Hooks() {
        tp::app::remove_fs_hooks(root);
        tp::fs::root_release(&root);
    }
};

} // namespace

TEST(FsHooks, EncryptedZipEntryAsksWithTheEntryNameAndTheRememberedText) {
    TP_REQUIRE_TOOL("zip");
    tp::test::TempDir dir;
    tp::test::write_file(dir / "secret.txt", "hidden words\n");
    ASSERT_EQ(tp::test::run({"zip", "-q", "-P", "s3cret", "enc.zip", "secret.txt"}, dir.str()).status, 0);
    Hooks h;
    const std::string zip = (dir / "enc.zip").string();

    std::vector<wxString> titles, prefilled;
    bool confirm_row_hidden = false;
    // OK with the right password reads the entry; the setting stays as it was.
    {
        Answers a([&](wxDialog* d) {
            // Any dialog other than the password dialog is cancelled.
            auto* p = dynamic_cast<CPasswordDialog*>(d);
            if (!p) return static_cast<int>(wxID_CANCEL);
            titles.push_back(p->GetTitle());
            prefilled.push_back(p->GetPassword());
            auto* edit1 = tp::app::find_control<wxTextCtrl>(p, "edit1");
            // edit1 is the field that the test expects to be hidden for zip entries.
            confirm_row_hidden = edit1 && !edit1->IsShown();
            p->SetPassword("s3cret");
            return static_cast<int>(wxID_OK);
        });
        EXPECT_EQ(read_through(&h.root, zip + "/secret.txt"), "hidden words\n");
        EXPECT_EQ(a.asked, 1);
    }
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "secret.txt");
    EXPECT_EQ(prefilled[0], "remembered");
    EXPECT_TRUE(confirm_row_hidden);
    // Typing a different password in the dialog leaves the remembered setting as it was.
    EXPECT_EQ(h.options.Password_zip, "remembered");

    // Cancel, or a wrong password, fails that entry only.
    for (int answer : {static_cast<int>(wxID_CANCEL), static_cast<int>(wxID_OK)}) {
        Answers a([&](wxDialog* d) {
            if (auto* p = dynamic_cast<CPasswordDialog*>(d)) p->SetPassword("wrong");
            return answer;
        });
        EXPECT_EQ(read_through(&h.root, zip + "/secret.txt"), "<error>") << answer;
        EXPECT_EQ(a.asked, 1);
    }
    // An empty entry name gives the generic title.
    EXPECT_EQ(tp::app::zip_password_title(""), "Enter password");
}

TEST(FsHooks, ChangedDiskImageIsWrittenBackOnlyAfterYes) {
    tp::test::TempDir dir;
    const auto image = dir / "disk.dsk";
    // The blank image's saved bytes are kept so that, after each answer, comparing the file with
    // them shows whether anything was written back.
    const auto blank = tp::fs::cpm::DskImage::create_blank(tp::fs::cpm::kBlankData40)->save_extended("test");
    tp::test::write_file(image, std::string(blank.begin(), blank.end()));
    Hooks h;

    // No comes first, so the image is still blank when Yes is tried.
    for (int answer : {static_cast<int>(wxID_NO), static_cast<int>(wxID_YES)}) {
        wxString question;
        {
            Answers a([&](wxDialog* d) {
                if (auto* m = dynamic_cast<wxMessageDialog*>(d)) question = m->GetMessage();
                return answer;
            });
            tp::fs::FSResolved r;
            ASSERT_EQ(tp::fs::resolve(&h.root, image.string() + "/", tp::fs::registry(), &r), 0);
            tp::fs::FSFile* f = driver_open_file(r.location.driver, "NEW.TXT", tp::fs::kOpenNew, nullptr);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->ops->write(f, "new", 3), 3);
            ASSERT_EQ(tp::fs::file_close(&f), 0);
            tp::fs::location_release(&r.location);
            // By the time the file is closed and the location released, the question has been
            // asked exactly once.
            EXPECT_EQ(a.asked, 1);
        }
        EXPECT_EQ(question, wxString::FromUTF8(image.string() + " is modified - save changes ?"));
        const bool saved = tp::test::read_file(image) != std::string(blank.begin(), blank.end());
        EXPECT_EQ(saved, answer == wxID_YES);
    }
}
