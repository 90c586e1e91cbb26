// Compress (Alt+F5) and decompress (Alt+F9) from a pane under the display: the dialog, the progress
// dialog, the archive in the other pane and opened there as a folder, and the way back out.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>

#include "resources/xrc.h"
#include "archive/compress_page.h"
#include "archive/engine/compress_types.h"
#include "archive/zip_exe_dialog.h"
#include "gui/pane_support.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;
using tp::test::read_file;
using tp::test::write_file;

namespace {

// Lets every dialog open; `act` then runs inside its modal loop. Message boxes are recorded and
// answered with OK.
class InsideDialogs : public wxModalDialogHook {
  public:
    // Registering in the constructor and unregistering in the destructor limit the hook to the
    // object's lifetime, so each case installs its own handler.
    explicit InsideDialogs(std::function<void(wxDialog*)> act) : act_(std::move(act)) { Register(); }
    ~InsideDialogs() override { Unregister(); }
    std::vector<wxString> messages;

  protected:
    // Returning wxID_NONE lets the dialog run its own modal loop; act_ is posted with CallAfter so
    // that it runs once that loop is handling events. Message boxes instead return OK at once and
    // are never shown.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage());
            return wxID_OK;
        }
        wxTheApp->CallAfter([this, dialog] { act_(dialog); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<void(wxDialog*)> act_;
};

// Depth-first search through the child windows, returning the first window of type T at any depth,
// or null when there is none.
template <class T> T* child_of(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (T* t = child_of<T>(c)) return t;
    }
    return nullptr;
}

// Presses the dialog's OK button as a click does. A dialog that stays open is cancelled, so that
// a refusal ends the test instead of waiting for the user; answers whether it stayed open.
bool press_ok(wxDialog* d) {
    wxWindow* ok = d->FindWindow(wxID_OK);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    // Sending the click through the button's handler runs the dialog's validation and transfer as
    // a real click would; with no OK button the dialog is simply cancelled.
    if (ok) ok->GetEventHandler()->ProcessEvent(click);
    // A successful OK has already ended the modal loop, so IsModal is false and the answer is
    // false.
    if (!d->IsModal()) return false;
    d->EndModal(wxID_CANCEL);
    return true;
}

// Clears the whole selection first, then selects each named row and puts the cursor on the first
// name; names must not be empty, since front() is read.
void select_only(CPane* pane, const std::vector<std::string>& names) {
    pane->GetDoc().select_all(false, true);
    for (const std::string& n : names)
        pane->GetDoc().set_row_selected(pane->GetDoc().find_row(n), true);
    pane->FocusName(names.front());
}

} // namespace

TEST(ArchiveOperations, AltF5MakesEveryTypeAndTheArchivesOpenAsFolders) {
    TP_REQUIRE_TOOL("tar");
    PaneFixture f;
    const fs::path src = f.dir() / "src", out = f.dir() / "out";
    fs::create_directories(src / "folder");
    fs::create_directories(out);
    write_file(src / "one.txt", "one\n");
    write_file(src / "two.txt", std::string(300000, 't'));
    write_file(src / "folder/inner.txt", "inner\n");
    f.open_frame(wxSize(1100, 560));
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(src.string())));
    ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8(out.string())));
    f.left->Activate();

    // Each case gives the compress type, the rows to select, the archive's name, the rows expected
    // inside it, and an inner file to enter first when the archive wraps another layer (empty when
    // there is none).
    const struct {
        int type;
        std::vector<std::string> names;
        const char* target;
        std::vector<std::string> inside; // the rows shown inside, below the path `open`
        const char* open;
    } cases[] = {
        {tp::archive::kCompressZip, {"folder", "one.txt"}, "a.zip", {"folder", "one.txt"}, ""},
        {tp::archive::kCompressZipExe, {"folder", "one.txt"}, "setup.zip.exe", {"folder", "one.txt"}, ""},
        {tp::archive::kCompressIso, {"folder", "one.txt"}, "a.iso", {"folder", "one.txt"}, ""},
        {tp::archive::kCompressIsoZip, {"folder", "one.txt"}, "disc.iso.zip", {"folder", "one.txt"}, "disc.iso"},
        {tp::archive::kCompressGz, {"two.txt"}, "two.txt.gz", {"two.txt"}, ""},
        {tp::archive::kCompressTar, {"folder", "one.txt"}, "a.tar", {"folder", "one.txt"}, ""},
        {tp::archive::kCompressTarGz, {"folder", "two.txt"}, "backup.tar.gz", {"folder", "two.txt"}, "backup.tar"},
        {tp::archive::kCompressBz2, {"one.txt"}, "one.txt.bz2", {"one.txt"}, ""},
        {tp::archive::kCompressTarBz2, {"folder", "one.txt"}, "b.tar.bz2", {"folder", "one.txt"}, "b.tar"},
        {tp::archive::kCompressDsk, {"one.txt"}, "disk.dsk", {"ONE.TXT"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        select_only(f.left, c.names);
        bool seen = false;
        // Two kinds of dialog are handled. The FreeExtractor settings for the zip.exe type get a
        // title and are accepted. The dialog holding the compress page is filled and accepted. Any
        // other dialog is cancelled.
        InsideDialogs inside([&](wxDialog* d) {
            if (dynamic_cast<tp::archive::CZipExeDialog*>(d)) {
                tp::app::find_control<wxTextCtrl>(d, "edit0")->SetValue("Demo");
                press_ok(d);
                return;
            }
            auto* page = child_of<tp::archive::CCompressPage>(d);
            if (!page) return d->EndModal(wxID_CANCEL);
            seen = true;
            page->choose(c.type);
            // The target is the full path in the out folder, so the archive lands beside the right
            // pane's listing.
            tp::app::find_control<wxComboBox>(page, "combobox")->SetValue(wxString::FromUTF8((out / c.target).string()));
            if (c.type == tp::archive::kCompressTarGz) PaneFixture::screenshot(d, "compress_dialog");
            press_ok(d);
        });
        ASSERT_TRUE(PaneFixture::command(f.left, "file_compress"));
        EXPECT_TRUE(seen);
        // messages.front() is evaluated only when the expectation fails, that is, when at least
        // one message exists.
        EXPECT_TRUE(inside.messages.empty()) << inside.messages.front();
        ASSERT_TRUE(fs::is_regular_file(out / c.target));
        EXPECT_EQ(PaneFixture::cursor_name(f.right), c.target) << "the new archive has the cursor";
        EXPECT_FALSE(f.left->GetDoc().has_selection()) << "cleared after success";

        // For disc.iso.zip, backup.tar.gz and b.tar.bz2, c.open enters the single inner archive
        // before the rows are compared.
        ASSERT_TRUE(f.right->ChangeFolder(c.target));
        if (*c.open) {
            ASSERT_TRUE(f.right->ChangeFolder(c.open));
        }
        std::vector<std::string> rows = PaneFixture::rows(f.right);
        // The ".." row is dropped so that only the archive's contents are compared.
        rows.erase(std::remove(rows.begin(), rows.end(), ".."), rows.end());
        EXPECT_EQ(rows, c.inside);
        if (c.type == tp::archive::kCompressTarGz) PaneFixture::screenshot(f.frame, "compress_tar_gz_opened");
        // Reopening out leaves the right pane in the plain folder again for the next case.
        ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8(out.string())));
    }
    // The external tar must be able to list the tar.gz as well, not only this program.
    EXPECT_EQ(tp::test::run({"tar", "tzf", (out / "backup.tar.gz").string()}).status, 0);
    // The self-extracting program runs here and gives the selection back.
    ASSERT_EQ(tp::test::run({(out / "setup.zip.exe").string(), (f.dir() / "sfx").string()}).status, 0);
    EXPECT_EQ(read_file(f.dir() / "sfx/one.txt"), "one\n");
    EXPECT_EQ(read_file(f.dir() / "sfx/folder/inner.txt"), "inner\n");

    // More than the 178K disk holds: refused, and the dialog stays open for a correction.
    select_only(f.left, {"one.txt", "two.txt"});
    bool still_open = false;
    InsideDialogs refused([&](wxDialog* d) {
        auto* page = child_of<tp::archive::CCompressPage>(d);
        page->choose(tp::archive::kCompressDsk);
        tp::app::find_control<wxComboBox>(page, "combobox")->SetValue(wxString::FromUTF8((out / "full.dsk").string()));
        // Here press_ok answers true, because the refused dialog stays open and is only then
        // cancelled by press_ok.
        still_open = press_ok(d);
    });
    ASSERT_TRUE(PaneFixture::command(f.left, "file_compress"));
    EXPECT_TRUE(still_open);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_TRUE(refused.messages[0].StartsWith("Format can hold only")) << refused.messages[0];
    // Nothing is written when the size check refuses.
    EXPECT_FALSE(fs::exists(out / "full.dsk"));
}

TEST(ArchiveOperations, AltF9CopiesTheContentOutIntoANewFolder) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    const fs::path src = f.dir() / "src", out = f.dir() / "out";
    fs::create_directories(src / "folder");
    fs::create_directories(out);
    write_file(src / "one.txt", "one\n");
    write_file(src / "folder/inner.bin", std::string(500000, '\x01'));
    // The zip is built from inside src, so its members carry relative paths such as
    // folder/inner.bin.
    ASSERT_EQ(tp::test::run({"zip", "-q", "-r", (out / "a.zip").string(), "one.txt", "folder"}, src.string()).status, 0);
    f.open_frame(wxSize(1000, 520));
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(out.string())));
    ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8(out.string())));
    f.left->Activate();
    select_only(f.left, {"a.zip"});
    {
        InsideDialogs inside([&](wxDialog* d) {
            auto* to = tp::app::find_control<wxComboBox>(d, "combo");
            // The target combo starts with the folder shown in the other pane; "unpacked" is
            // relative, and the reads below find it under that folder.
            EXPECT_EQ(to->GetValue(), wxString::FromUTF8(out.string()));
            to->SetValue("unpacked");
            press_ok(d);
        });
        ASSERT_TRUE(PaneFixture::command(f.left, "file_decompress"));
        ASSERT_TRUE(inside.messages.empty()) << inside.messages.front();
    }
    EXPECT_EQ(read_file(out / "unpacked/one.txt"), "one\n");
    EXPECT_TRUE(read_file(out / "unpacked/folder/inner.bin") == std::string(500000, '\x01'));

    // A plain folder is copied out as it is, but never into itself; nothing is made then.
    f.left->Reread();
    select_only(f.left, {"unpacked"});
    InsideDialogs into_itself([&](wxDialog* d) {
        tp::app::find_control<wxComboBox>(d, "combo")->SetValue("unpacked/deeper");
        // The refusal keeps the dialog open, so press_ok has to cancel it.
        EXPECT_TRUE(press_ok(d)) << "the dialog stays open";
    });
    ASSERT_TRUE(PaneFixture::command(f.left, "file_decompress"));
    ASSERT_EQ(into_itself.messages.size(), 1u);
    EXPECT_EQ(into_itself.messages[0], "Recursion");
    EXPECT_FALSE(fs::exists(out / "unpacked/deeper"));
}

// Alt+F9 on a zip with one damaged member: the failure question names that member, OK goes on,
// and every other member comes out.
TEST(ArchiveOperations, AltF9GoesOnPastADamagedMember) {
    TP_REQUIRE_TOOL("zip");
    PaneFixture f;
    const fs::path src = f.dir() / "src", out = f.dir() / "out";
    fs::create_directories(src);
    fs::create_directories(out);
    write_file(src / "one.txt", "one\n");
    write_file(src / "two.txt", "the second member\n");
    write_file(src / "three.txt", "three\n");
    // -0 stores the members uncompressed, so the member text appears as it is among the archive's
    // bytes and can be found below.
    ASSERT_EQ(tp::test::run({"zip", "-q", "-0", (f.dir() / "stored.zip").string(), "one.txt", "two.txt", "three.txt"},
                            src.string())
                  .status,
              0);
    std::string bytes = read_file(f.dir() / "stored.zip");
    const size_t at = bytes.find("the second member");
    ASSERT_NE(at, std::string::npos);
    // XOR with 0x20 flips the case of the first letter, so only the stored bytes of two.txt
    // change.
    bytes[at] ^= 0x20;
    write_file(out / "bad.zip", bytes);

    f.open_frame(wxSize(1000, 520));
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(out.string())));
    ASSERT_TRUE(f.right->OpenPath(wxString::FromUTF8(out.string())));
    f.left->Activate();
    select_only(f.left, {"bad.zip"});
    InsideDialogs inside([&](wxDialog* d) {
        tp::app::find_control<wxComboBox>(d, "combo")->SetValue("unpacked");
        press_ok(d);
    });
    ASSERT_TRUE(PaneFixture::command(f.left, "file_decompress"));
    ASSERT_EQ(inside.messages.size(), 1u);
    // The single message is the failure question naming the member; the hook answers OK, and
    // extraction goes on with the other members.
    EXPECT_NE(inside.messages[0].find("bad.zip/two.txt"), wxString::npos) << inside.messages[0];
    EXPECT_EQ(read_file(out / "unpacked/one.txt"), "one\n");
    EXPECT_EQ(read_file(out / "unpacked/three.txt"), "three\n");
    EXPECT_FALSE(fs::exists(out / "unpacked/two.txt"));
}
