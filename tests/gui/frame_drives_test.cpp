// Drives that really come and go: a disk image mounted and unmounted (as root) while the main
// window runs; the panes, the shared tree and the drive toolbar follow the mount table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/drive_toolbar.h"
#include "gui/frame_fixture.h"
#include "panes/drive_monitor.h"
#include "panes/pane.h"
#include "panes/tree_shared.h"
#include "platform/user_folders.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::app::command_id;
using tp::test::FrameFixture;
using tp::test::pump;

namespace {

template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) return true;
        pump(50);
    }
    return false;
}

// Unmounts a mount point left mounted by a failed check, before the sandbox goes.
struct MountGuard {
    fs::path point;
    bool mounted = false;
    ~MountGuard() {
        if (mounted) tp::test::run({"umount", "-l", point.string()});
    }
};

} // namespace

TEST(FrameDrives, AMountedImageOpensInTheActivePaneAndItsRemovalSendsPanesHome) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    TP_REQUIRE_TOOL("mkfs.ext2");
    TP_REQUIRE_TOOL("zip");
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    // The volume is a drive because it is mounted in the home folder.
    const fs::path image = f.box.dir / "stick.img";
    const fs::path point = f.folder("home/stick");
    const wxString root = wxString::FromUTF8(point.string());
    const wxString home = wxString::FromUTF8(tp::platform::home_folder());
    ASSERT_EQ(tp::test::run({"truncate", "-s", "4M", image.string()}).status, 0);
    ASSERT_EQ(tp::test::run({"mkfs.ext2", "-q", "-F", image.string()}).status, 0);
    f.command("tree");
    f.panel->ActivatePane(0);
    const wxString right = f.panel->GetPaneFolder(1);
    const size_t drives = f.m->drives().Volumes().size();

    if (tp::test::run({"mount", "-o", "loop", image.string(), point.string()}).status != 0)
        GTEST_SKIP() << "loop mounts are refused here";
    MountGuard guard{point, true};
    // A disk image counts as a medium: with its option on (the default) the active pane opens it.
    EXPECT_TRUE(eventually([&] { return f.panel->GetPaneFolder(0) == root; })) << f.panel->GetPaneFolder(0);
    EXPECT_EQ(f.panel->GetPaneFolder(1), right);
    EXPECT_EQ(f.m->drives().Volumes().size(), drives + 1);
    EXPECT_TRUE(f.panel->GetSharedTree()->FindDriveNode(point.string()).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives + 1);

    // One pane in a folder of the volume, the other inside a zip file on it.
    fs::create_directories(point / "docs/in");
    tp::test::write_file(point / "docs/in/a.txt", "a");
    ASSERT_EQ(tp::test::run({"zip", "-qr", (point / "pack.zip").string(), "in"}, (point / "docs").string()).status, 0);
    ASSERT_TRUE(f.panel->OpenInPane(0, wxString::FromUTF8((point / "docs").string())));
    auto* other = static_cast<CPane*>(f.panel->GetPane(1));
    ASSERT_TRUE(f.panel->OpenInPane(1, root));
    other->FocusName("pack.zip");
    wxCommandEvent enter(wxEVT_MENU, command_id("file_openexplore"));
    other->GetEventHandler()->ProcessEvent(enter);
    ASSERT_EQ(other->GetLocation().class_id(), tp::fs::kClassZip);
    const wxString in_zip = f.panel->GetPaneFolder(1);

    // Detached at once, even while the zip file is open.
    ASSERT_EQ(tp::test::run({"umount", "-l", point.string()}).status, 0);
    guard.mounted = false;
    EXPECT_TRUE(eventually([&] { return f.panel->GetPaneFolder(0) == home; })) << f.panel->GetPaneFolder(0);
    EXPECT_EQ(f.panel->GetPaneFolder(1), in_zip) << "a pane inside a container on the volume stays";
    EXPECT_EQ(f.m->drives().Volumes().size(), drives);
    EXPECT_FALSE(f.panel->GetSharedTree()->FindDriveNode(point.string()).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives);
}
