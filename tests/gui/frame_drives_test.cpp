// Drives that really come and go: a disk image mounted and unmounted (as root) while the main
// window runs; the panes, the shared tree and the drive toolbar follow the mount table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/drive_toolbar.h"
#include "gui/dialog_driver_support.h"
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

// Mounts `image` at `point`; false when loop mounts are refused here.
bool mount_image(const fs::path& image, const fs::path& point) {
    return tp::test::run({"mount", "-o", "loop", image.string(), point.string()}).status == 0;
}

} // namespace

// Another program's mount (a disk image in the home folder) is a drive, but no pane moves to it.
// A volume the user attaches (below /media) opens in the active pane; when it goes, that pane
// returns to the folder it showed before, and its commands act there.
TEST(FrameDrives, OnlyAttachedVolumesMovePanesAndAPaneReturnsWhereItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    TP_REQUIRE_TOOL("mkfs.ext2");
    TP_REQUIRE_TOOL("zip");
    FrameFixture f;
    ASSERT_TRUE(f.panel);
    const fs::path image = f.box.dir / "stick.img";
    ASSERT_EQ(tp::test::run({"truncate", "-s", "4M", image.string()}).status, 0);
    ASSERT_EQ(tp::test::run({"mkfs.ext2", "-q", "-F", image.string()}).status, 0);
    f.command("tree");
    const wxString work = wxString::FromUTF8(f.folder("work").string());
    ASSERT_TRUE(f.panel->OpenInPane(0, work));
    f.panel->ActivatePane(0);
    const wxString right = f.panel->GetPaneFolder(1);
    const size_t drives = f.m->drives().Volumes().size();

    const fs::path other = f.folder("home/images");
    if (!mount_image(image, other)) GTEST_SKIP() << "loop mounts are refused here";
    {
        MountGuard guard{other, true};
        EXPECT_TRUE(eventually([&] { return f.m->drives().Volumes().size() == drives + 1; }));
        pump(1000);
        EXPECT_EQ(f.panel->GetPaneFolder(0), work) << "another program's mount moved the pane";
        EXPECT_EQ(f.panel->GetPaneFolder(1), right);
        ASSERT_EQ(tp::test::run({"umount", other.string()}).status, 0);
        guard.mounted = false;
        EXPECT_TRUE(eventually([&] { return f.m->drives().Volumes().size() == drives; }));
        EXPECT_EQ(f.panel->GetPaneFolder(0), work);
    }

    // A volume below /media: the user's own.
    const fs::path point = fs::path("/media") / ("twinpane-test-" + std::to_string(getpid()));
    std::error_code ec;
    if (!fs::create_directory(point, ec)) GTEST_SKIP() << "no room below /media";
    struct RemoveAfter {
        fs::path p;
        ~RemoveAfter() {
            std::error_code e;
            fs::remove(p, e);
        }
    } remove_after{point};
    const wxString root = wxString::FromUTF8(point.string());
    ASSERT_TRUE(mount_image(image, point));
    MountGuard guard{point, true};
    EXPECT_TRUE(eventually([&] { return f.panel->GetPaneFolder(0) == root; })) << f.panel->GetPaneFolder(0);
    EXPECT_EQ(f.panel->GetPaneFolder(1), right);
    EXPECT_TRUE(f.panel->GetSharedTree()->FindDriveNode(point.string()).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives + 1);

    // The other pane goes inside a zip file on the volume.
    fs::create_directories(point / "docs/in");
    tp::test::write_file(point / "docs/in/a.txt", "a");
    ASSERT_EQ(tp::test::run({"zip", "-qr", (point / "pack.zip").string(), "in"}, (point / "docs").string()).status, 0);
    auto* pane = static_cast<CPane*>(f.panel->GetPane(1));
    ASSERT_TRUE(f.panel->OpenInPane(1, root));
    pane->FocusName("pack.zip");
    wxCommandEvent enter(wxEVT_MENU, command_id("file_openexplore"));
    pane->GetEventHandler()->ProcessEvent(enter);
    ASSERT_EQ(pane->GetLocation().class_id(), tp::fs::kClassZip);
    const wxString in_zip = f.panel->GetPaneFolder(1);

    // Detached at once, even while the zip file is open.
    ASSERT_EQ(tp::test::run({"umount", "-l", point.string()}).status, 0);
    guard.mounted = false;
    EXPECT_TRUE(eventually([&] { return f.panel->GetPaneFolder(0) == work; })) << f.panel->GetPaneFolder(0);
    EXPECT_EQ(f.panel->GetPaneFolder(1), in_zip) << "a pane inside a container on the volume stays";
    EXPECT_EQ(f.m->drives().Volumes().size(), drives);
    EXPECT_FALSE(f.panel->GetSharedTree()->FindDriveNode(point.string()).IsOk());
    EXPECT_EQ(static_cast<size_t>(f.panel->GetDriveToolbar()->GetToolCount()), drives);
    // The new-folder dialog names the folder the pane shows now (in its title).
    f.panel->ActivatePane(0);
    tp::test::DialogDriver driver;
    driver.then(tp::test::DialogDriver::press(wxID_CANCEL));
    EXPECT_TRUE(tp::test::press_and_drive("F7", driver));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].find(work.utf8_string()), std::string::npos) << driver.seen[0];
    EXPECT_EQ(driver.seen[0].find(point.string()), std::string::npos) << driver.seen[0];
}
