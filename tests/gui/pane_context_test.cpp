// A pane and a file operation's dialog built on a context of their own, with no application
// module in the process: what they use of the application (options, file-system root) comes
// through the context alone.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>

#include "app/pane_pair_host.h"
#include "app/resource_archive.h"
#include "app/tarvel_module.h"
#include "engine/app_context.h"
#include "fs/fs.h"
#include "gui/dialog_driver_support.h"
#include "gui/gui_test_support.h"
#include "gui/pane_support.h"
#include "ops/file_copy_page.h"
#include "ops/file_selection_dialog.h"
#include "support/test_env.h"

namespace stdfs = std::filesystem;
using tp::test::DialogDriver;
using tp::test::PaneFixture;
using tp::test::ShownDialog;

namespace {

// The context a test gives the panes: default options, no store, a file-system root of its own,
// and the program's resources loaded from a scratch folder.
struct ContextOnly {
    // Member order matters: root is built before the context that takes it. Because members are
    // destroyed in reverse order, env and dir outlive everything else.
    tp::test::TempDir dir;
    tp::test::ScopedEnv env;
    tp::fs::FSRoot root;
    tp::engine::COptions options;
    tp::engine::CAppContext context{root};
    wxString resources;
    bool ready = false;

    // HOME and the config folder point into the scratch folder before root_init runs. Any failing
    // step leaves ready false, and the test stops on that.
    ContextOnly() {
        stdfs::create_directories(dir.path() / "home/Documents");
        env.set("HOME", (dir.path() / "home").string());
        env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
        // A nonzero answer leaves ready false, and no context is installed.
        if (tp::fs::root_init(&root) != 0) return;
        root.temp_dir = dir.path().string();
        // The options are attached before set_context makes this context the process-wide one.
        context.set_options(&options);
        tp::engine::set_context(&context);
        resources = wxString::FromUTF8((dir.path() / "tpn.xrs").string());
        // ready needs both steps; && skips loading when writing fails.
        ready = tp::app::write_resource_archive(resources) && tp::app::load_resource_archive(resources);
    }
    // Undoes the constructor in reverse: the context is unset before the resources and root go,
    // and the environment and scratch folder are restored after the body, as members.
    ~ContextOnly() {
        tp::engine::set_context(nullptr);
        tp::app::unload_resource_archive(resources);
        tp::fs::root_release(&root);
    }
};

// A linear scan for an exact, case-sensitive name among the pane's rows.
bool has_row(CPane* pane, const std::string& name) {
    const auto rows = PaneFixture::rows(pane);
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

} // namespace

TEST(PaneContext, APaneAndItsCopyDialogRunOnAContextWithoutTheModule) {
    // No module may exist, so anything the pane and the dialog need can only come through the
    // context.
    ASSERT_FALSE(has_module());
    ContextOnly c;
    ASSERT_TRUE(c.ready);
    const stdfs::path left_dir = c.dir.path() / "left", right_dir = c.dir.path() / "right";
    stdfs::create_directories(left_dir);
    stdfs::create_directories(right_dir);
    tp::test::write_file(left_dir / "a.txt", "alpha");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "context", wxPoint(0, 0), wxSize(900, 500));
    auto* panes = new wxPanel(frame);
    auto* left = new CPane(panes, 0);
    auto* right = new CPane(panes, 1);
    attach_pane_commands(left);
    attach_pane_commands(right);
    left->SetOpposite(right);
    right->SetOpposite(left);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND);
    sizer->Add(right, 1, wxEXPAND);
    panes->SetSizer(sizer);
    frame->Show();
    frame->Layout();

    ASSERT_TRUE(left->OpenPath(wxString::FromUTF8(left_dir.string())));
    ASSERT_TRUE(right->OpenPath(wxString::FromUTF8(right_dir.string())));
    EXPECT_TRUE(has_row(left, "a.txt"));
    left->Activate();
    left->FocusName("a.txt");
    // Lets the activation and focus events run before the command is sent.
    tp::test::pump(50);

    // F5's dialog offers the other pane's folder; OK copies through the context's root.
    std::string offered;
    DialogDriver driver;
    // The one step for the expected dialog. It must be the file selection dialog showing a copy
    // page. Otherwise the check fails and Cancel still closes the dialog.
    driver.then([&offered](ShownDialog& shown) -> int {
        auto* dialog = dynamic_cast<CFileSelectionDialog*>(shown.dialog);
        auto* page = dialog ? dynamic_cast<CFileCopyPage*>(dialog->GetPage()) : nullptr;
        EXPECT_NE(page, nullptr);
        if (!page) return DialogDriver::press(wxID_CANCEL)(shown);
        offered = page->GetTargetBox()->GetValue().utf8_string();
        return DialogDriver::press(wxID_OK)(shown);
    });
    // The copy command goes to the left pane as the router would send it, and the driver's step
    // answers the dialog the command opens.
    EXPECT_TRUE(tp::test::drive([left] { PaneFixture::command(left, "file_copy"); }, driver));
    EXPECT_EQ(driver.unexpected, 0);
    // The target offered is the other pane's folder joined with the focused name, here
    // right/a.txt.
    EXPECT_EQ(offered, (right_dir / "a.txt").string());
    EXPECT_EQ(tp::test::read_file(right_dir / "a.txt"), "alpha");
    // The right pane lists the new file on its own, so this polls instead of checking once.
    EXPECT_TRUE(PaneFixture::wait_until([&] { return has_row(right, "a.txt"); }));

    // Destroy is deferred; the pump lets it run before c unsets the context at scope end.
    frame->Destroy();
    tp::test::pump(50);
}
