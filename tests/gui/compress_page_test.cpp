// The compress page, the FreeExtractor settings and the run-or-explore question, in real windows
// under Xvfb; message boxes and inner dialogs are answered through a modal-dialog hook.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/resource_archive.h"
#include "resources/xrc.h"
#include "archive/compress_page.h"
#include "archive/engine/sfx_stub.h"
#include "archive/zip_exe_dialog.h"
#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace tp::archive {
namespace {

namespace fsys = std::filesystem;
using app::find_control;

// Answers every modal dialog with `answer` and records the texts of message boxes.
class Answering : public wxModalDialogHook {
  public:
    // Unlike the hook in the pane tests, every dialog, message box or not, returns the callback's
    // result at once without being shown, so the callback must fill in any inner dialog itself.
    explicit Answering(std::function<int(wxDialog*)> answer) : answer_(std::move(answer)) { Register(); }
    ~Answering() override { Unregister(); }
    std::vector<wxString> messages;

  protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) messages.push_back(box->GetMessage());
        return answer_(dialog);
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<int(wxDialog*)> answer_;
};

class CompressPage : public ::testing::Test {
  protected:
    // Runs once for the suite. It writes the resource archive into a temporary folder kept alive
    // by the static, then loads it, so that pages built later can find their layouts.
    static void SetUpTestSuite() {
        static test::TempDir resources;
        const wxString file = resources.str() + "/tpn.xrs";
        ASSERT_TRUE(app::write_resource_archive(file));
        ASSERT_TRUE(app::load_resource_archive(file));
    }

    void SetUp() override {
        // root_init must succeed before the root is used; its temp_dir is pointed at the per-test
        // scratch folder.
        ASSERT_EQ(fs::root_init(&root), 0);
        root.temp_dir = scratch.str();
        fsys::create_directories(dir / "src/folder");
        // "existing folder" and "taken.zip" serve the target checks: a folder name is refused, and
        // an existing file raises the overwrite question.
        fsys::create_directories(dir / "out/existing folder");
        test::write_file(dir / "src/one.txt", "one\n");
        test::write_file(dir / "src/two.txt", "two\n");
        test::write_file(dir / "src/folder/inner.txt", "inner\n");
        // 200000 bytes are more than the smallest disk image holds but fit the larger one.
        test::write_file(dir / "src/big.bin", std::string(200000, 'b'));
        test::write_file(dir / "out/taken.zip", "old");
    }
    void TearDown() override {
        // host is null when a test has already destroyed it. Destroy is deferred, so the pump lets
        // the window go before the root is released.
        if (host) host->Destroy();
        test::pump(20);
        fs::root_release(&root);
    }

    // A dialog holding the page, as the operation dialog will.
    CCompressPage* open(std::vector<std::string> names, fs::FSDriver* target = nullptr,
                        std::string target_folder = {}) {
        host = new wxDialog(nullptr, wxID_ANY, "Compress");
        CompressPageSetup s;
        s.operation = "Compress";
        s.source_text =
            names.size() == 1 ? wxString::FromUTF8(names[0]) : wxString::Format("%zu", names.size());
        s.root = &root;
        s.registry = &fs::registry();
        // The source is always the host driver. Folders are paths relative to it, without the
        // leading slash, as rel makes them.
        s.source = root.host;
        s.source_folder = rel(dir / "src");
        s.names = std::move(names);
        // With no target driver given, the out folder on the host is the target.
        s.target_driver = target ? target : root.host;
        s.target_folder = target ? target_folder : rel(dir / "out");
        s.password = "from settings";
        auto* page = new CCompressPage(host, s, &memory);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        // The page sits above a standard OK/Cancel row, and ok_button_enabled reads the state of
        // that row's OK button.
        sizer->Add(host->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
        host->SetSizerAndFit(sizer);
        host->Show();
        test::pump(150);
        return page;
    }
    bool ok_button_enabled() {
        test::pump(150); // the button follows at idle time
        return host->FindWindow(wxID_OK)->IsEnabled();
    }
    // substr(1) drops the leading '/', e.g. "/tmp/x" gives "tmp/x"; the path must be absolute.
    static std::string rel(const fsys::path& p) { return p.string().substr(1); }

    test::TempDir dir, scratch;
    fs::FSRoot root;
    // memory outlives each page and is shared by every open call in a test. It carries the
    // remembered type, target name, target list, options and FreeExtractor settings.
    CompressMemory memory;
    wxDialog* host = nullptr;
};

TEST_F(CompressPage, OkFollowsTheRulesOfTheFormat) {
    CCompressPage* page = open({"one.txt"});
    // A single plain file is accepted by each of these formats.
    for (int t : {kCompressZip, kCompressGz, kCompressBz2, kCompressDsk, kCompressTarGz}) {
        page->choose(t);
        EXPECT_TRUE(ok_button_enabled()) << t;
    }
    host->Destroy();
    page = open({"one.txt", "two.txt"});
    page->choose(kCompressGz);
    EXPECT_FALSE(ok_button_enabled()) << "gz takes one file";
    page->choose(kCompressDsk);
    EXPECT_TRUE(ok_button_enabled());
    host->Destroy();
    page = open({"one.txt", "folder"});
    page->choose(kCompressDsk);
    // A folder in the selection rules out dsk and bz2, while tar takes it.
    EXPECT_FALSE(ok_button_enabled()) << "dsk takes no folder";
    page->choose(kCompressBz2);
    EXPECT_FALSE(ok_button_enabled());
    page->choose(kCompressTar);
    EXPECT_TRUE(ok_button_enabled());
}

TEST_F(CompressPage, NotOnTheLocalDiskNoProgramAndNoPlugin) {
    TP_REQUIRE_TOOL("zip");
    ASSERT_EQ(
        test::run({"zip", "-q", (dir / "out/in.zip").string(), "one.txt"}, (dir / "src").string()).status, 0);
    fs::FSResolved inside;
    // The trailing slash makes the path resolve into the zip itself; its driver then becomes the
    // target, with an empty folder.
    ASSERT_EQ(fs::resolve(&root, (dir / "out/in.zip").string() + "/", fs::registry(), &inside), 0);
    CCompressPage* page = open({"one.txt"}, inside.location.driver, "");
    page->choose(kCompressZipExe);
    // With an archive as the target, zip.exe and the plugin type are refused while plain zip is
    // allowed.
    EXPECT_FALSE(ok_button_enabled());
    page->choose(kCompressPlugin);
    EXPECT_FALSE(ok_button_enabled());
    page->choose(kCompressZip);
    EXPECT_TRUE(ok_button_enabled());
    host->Destroy();
    host = nullptr;
    fs::location_release(&inside.location);
}

TEST_F(CompressPage, RememberedTypeFallsBackAndTheExtensionFollows) {
    // The remembered gz cannot take two files, so the page falls back to zip and changes the
    // remembered name's extension: backup.gz becomes backup.zip, and later backup.tar.gz.
    memory.type = kCompressGz;
    memory.target_name = "backup.gz";
    CCompressPage* page = open({"one.txt", "two.txt"});
    EXPECT_EQ(page->type(), kCompressZip);
    EXPECT_EQ(page->target_text(), (dir / "out/backup.zip").string());
    page->choose(kCompressTarGz);
    EXPECT_EQ(page->target_text(), (dir / "out/backup.tar.gz").string());
    // The radio box itself, as the user clicks it.
    auto* radio = find_control<wxRadioBox>(page, "radio");
    // SetSelection sends no event, so the click event is sent by hand to run the page's own
    // handler.
    radio->SetSelection(kCompressIsoZip);
    wxCommandEvent click(wxEVT_RADIOBOX, radio->GetId());
    click.SetInt(kCompressIsoZip);
    radio->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(page->target_text(), (dir / "out/backup.iso.zip").string());
    // Each type shows its own options panel, and the iso.zip panel keeps its edit field hidden.
    EXPECT_TRUE(find_control<wxPanel>(page, "panel_compress_isozip")->IsShown());
    EXPECT_FALSE(find_control<wxPanel>(page, "panel_compress_tgz")->IsShown());
    EXPECT_FALSE(
        find_control<wxWindow>(find_control<wxPanel>(page, "panel_compress_isozip"), "edit")->IsShown());
    host->Destroy();

    memory.type = kCompressDsk;
    page = open({"one.txt", "two.txt"});
    // dsk can take two files, so the remembered type stays; a selection with a folder falls back
    // to zip.
    EXPECT_EQ(page->type(), kCompressDsk);
    host->Destroy();
    page = open({"folder"});
    EXPECT_EQ(page->type(), kCompressZip);
}

TEST_F(CompressPage, PasswordStartsFromTheSettingAndCanBeShown) {
    memory.options.password = "remembered";
    CCompressPage* page = open({"one.txt"});
    wxPanel* zip = find_control<wxPanel>(page, "panel_compress_zip");
    auto* password = find_control<wxTextCtrl>(zip, "edit0");
    // The field starts from the setup's password, not from the password remembered in memory's
    // options.
    EXPECT_EQ(password->GetValue(), "from settings");
    EXPECT_FALSE(find_control<wxWindow>(zip, "edit1")->IsShown()) << "the comments row is hidden";
    // A GTK entry whose visibility is false masks its text; the checkbox event switches it to
    // plain text.
    auto* entry = GTK_ENTRY(password->GetHandle());
    EXPECT_FALSE(gtk_entry_get_visibility(entry));
    auto* check = find_control<wxCheckBox>(zip, "password_check");
    check->SetValue(true);
    wxCommandEvent toggled(wxEVT_CHECKBOX, check->GetId());
    toggled.SetInt(1);
    check->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_TRUE(gtk_entry_get_visibility(entry));
}

TEST_F(CompressPage, TargetChecksAndLimits) {
    CCompressPage* page = open({"big.bin"});
    auto* target = find_control<wxComboBox>(page, "combobox");
    // answer is read each time a dialog opens, so changing it between Validate calls changes the
    // reply to the overwrite question.
    int answer = wxID_NO;
    Answering hook([&](wxDialog*) { return answer; });

    target->SetValue((dir / "out/existing folder").string());
    EXPECT_FALSE(page->Validate());
    target->SetValue((dir / "out/taken.zip").string());
    EXPECT_FALSE(page->Validate()) << "the overwrite question was answered No";
    answer = wxID_YES;
    EXPECT_TRUE(page->Validate());
    // Three messages: the refusal of the folder, then the overwrite question once for each
    // Validate call on taken.zip.
    ASSERT_EQ(hook.messages.size(), 3u);
    EXPECT_EQ(hook.messages[0], "Please select a file name, not a path");
    EXPECT_EQ(hook.messages[1],
              "The file " + (dir / "out/taken.zip").string() + " already exists. Overwrite ?");

    // 200,000 bytes do not fit the 178K capacity of a CP/M image; they fit 716K.
    page->choose(kCompressDsk);
    hook.messages.clear();
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_TRUE(hook.messages[0].StartsWith("Format can hold only ")) << hook.messages[0];
    // Choice index 1 picks the larger capacity, which the job then reports as options.capacity 1.
    find_control<wxChoice>(find_control<wxPanel>(page, "panel_compress_dsk"), "combo")->SetSelection(1);
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(page->stats().total_size, 200000);
    EXPECT_EQ(page->job().options.capacity, 1);
}

TEST_F(CompressPage, TheJobWritesArchivesThatOpenAsFolders) {
    for (int type : {kCompressZip, kCompressTarGz, kCompressIso}) {
        CCompressPage* page = open({"one.txt", "folder"});
        page->choose(type);
        ASSERT_TRUE(page->Validate()) << type;
        // TransferDataFromWindow stores the chosen type in memory, which the next line checks.
        ASSERT_TRUE(page->TransferDataFromWindow());
        EXPECT_EQ(memory.type, type);
        const CompressResult r = compress_run(page->job());
        ASSERT_EQ(r.status, CompressStatus::kOk) << type;
        // The tar.gz opens as a folder holding archive.tar, which in turn holds the files.
        const std::string inside =
            type == kCompressTarGz ? "/archive.tar/folder/inner.txt" : "/folder/inner.txt";
        fs::FSResolved opened;
        ASSERT_EQ(fs::resolve(&root, r.path + inside, fs::registry(), &opened), 0) << r.path;
        EXPECT_EQ(opened.file_name, "inner.txt");
        // The resolved driver's class differs from the host's, so the path was opened through an
        // archive driver and not the disk.
        EXPECT_NE(opened.location.driver->cls, root.host->cls);
        fs::location_release(&opened.location);
        host->Destroy();
        host = nullptr;
        // With target_name cleared, the next round starts from the default name "archive" plus its
        // type's extension.
        memory.target_name.clear();
    }
    // The front of targets is the target written most recently, here the iso from the last round.
    EXPECT_EQ(memory.targets.front(), (dir / "out/archive.iso").string());
}

TEST_F(CompressPage, ZipExeAsksTheFreeExtractorSettings) {
    CCompressPage* page = open({"one.txt", "folder"});
    page->choose(kCompressZipExe);
    EXPECT_EQ(page->target_text(), (dir / "out/archive.zip.exe").string());
    test::write_file(dir / "intro.txt", "Hello\r\nthere\r\n");
    int settings_shown = 0;
    Answering hook([&](wxDialog* d) {
        auto* settings = dynamic_cast<CZipExeDialog*>(d);
        if (!settings) return static_cast<int>(wxID_OK); // a message box
        EXPECT_EQ(d->GetTitle(), "FreeExtractor");
        // The first settings dialog is cancelled, so the first Validate fails; the second time the
        // dialog is filled in and accepted.
        if (++settings_shown == 1) return static_cast<int>(wxID_CANCEL);
        // An empty title is refused; then the user fills it in and presses OK.
        EXPECT_FALSE(settings->Validate());
        find_control<wxTextCtrl>(d, "edit0")->SetValue("Demo");
        find_control<wxComboBox>(d, "combo0")->SetValue((dir / "intro.txt").string());
        find_control<wxTextCtrl>(d, "edit1")->SetValue((dir / "unpacked").string());
        EXPECT_TRUE(settings->Validate());
        settings->TransferDataFromWindow();
        return static_cast<int>(wxID_OK);
    });
    EXPECT_FALSE(page->Validate()) << "cancelling the settings cancels the compression";
    ASSERT_TRUE(page->Validate());
    // The only message box is the refusal of the empty title.
    EXPECT_EQ(hook.messages, std::vector<wxString>{"Please enter a text"});
    EXPECT_EQ(memory.sfx.title, "Demo");
    EXPECT_EQ(memory.intro_files.front(), (dir / "intro.txt").string());

    CompressJob job = page->job();
    std::FILE* quiet = std::tmpfile();
    // The stub's messages go to a temporary file instead of the console.
    job.sfx_messages = quiet;
    const CompressResult r = compress_run(job);
    std::fclose(quiet);
    ASSERT_EQ(r.status, CompressStatus::kOk);
    const std::string program = test::read_file(dir / "out/archive.zip.exe");
    // The settings are searched for only after kSfxStubSize bytes, past the stub, in an [FE]
    // section. The intro's CRLF line ends are stored as an escaped backslash-n.
    EXPECT_NE(program.find("[FE]\nName=Demo\n", kSfxStubSize), std::string::npos);
    EXPECT_NE(program.find("\nIntro=Hello\\nthere\\n\n"), std::string::npos);
    EXPECT_NE(program.find("\nDefaultPath=" + (dir / "unpacked").string() + "\n"), std::string::npos);
}

} // namespace
} // namespace tp::archive
