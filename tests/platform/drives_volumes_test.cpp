// Drives from the mount table: parsing, which mounts are drives, device facts, change notices,
// and (as root) a real mount seen by the list and the watcher.
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/mount_table.h"
#include "support/test_env.h"

using namespace tp::platform;
namespace fs = std::filesystem;

namespace {

// Builds a MountEntry with only the four fields the drive tests vary. root defaults to "/" so a
// mount covers a whole file system unless a case passes a sub-folder, as a bind mount shows.
MountEntry mount(const std::string& mp, const std::string& type, const std::string& source,
                 const std::string& root = "/") {
    MountEntry m;
    m.mount_point = mp;
    m.fs_type = type;
    m.source = source;
    m.root = root;
    return m;
}

// Sets only mount point, source and kind, so two volumes built with the same arguments match in
// every other field and the diff test can change just the label.
Volume volume(const std::string& mp, const std::string& source, VolumeKind kind = VolumeKind::Fixed) {
    Volume v;
    v.mount_point = mp;
    v.source = source;
    v.kind = kind;
    return v;
}

} // namespace

TEST(DrivesMountTable, ParsesFieldsEscapesAndOptionalTags) {
    // The lines cover one optional tag; three tags plus an octal-escaped space in the mount point;
    // a line that is not mountinfo; and a root of /sub. The broken line is dropped, which leaves
    // three entries.
    const auto table = parse_mountinfo(
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "60 28 8:17 / /media/u/My\\040Stick ro,nosuid master:2 propagation_from:1 - vfat /dev/sdb1 ro\n"
        "broken line\n"
        "61 28 0:50 /sub /srv/bound rw - ext4 /dev/vda rw\n");
    // With three optional tags before the "-" separator, table[1] checks that fs type and source
    // still come from after the separator. It also checks that "\040" becomes a space, that "ro"
    // sets read_only, and that "8:17" splits into major 8 and minor 17.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].mount_point, "/");
    EXPECT_EQ(table[1].mount_point, "/media/u/My Stick");
    EXPECT_EQ(table[1].fs_type, "vfat");
    EXPECT_EQ(table[1].source, "/dev/sdb1");
    EXPECT_TRUE(table[1].read_only);
    EXPECT_EQ(table[1].major, 8u);
    EXPECT_EQ(table[1].minor, 17u);
    EXPECT_FALSE(table[2].read_only);
    EXPECT_EQ(table[2].root, "/sub");
    // Hex and octal escapes are both undone in one text: "\x20" gives a space and "\134" gives a
    // backslash, giving "a b\c".
    EXPECT_EQ(unescape_mount_text("a\\x20b\\134c"), "a b\\c");
}

TEST(DrivesMountTable, WhichMountsAreDrives) {
    const std::string home = "/home/u";
    // The rows cover pseudo file systems, per-user runtime folders, system partitions, media
    // folders, a network share, and two mounts whose root is not "/". Those two are not drives
    // even on an ext4 device. Under the given home, a tmpfs straight below it is a drive, but one
    // below .local is not.
    struct Case {
        MountEntry m;
        bool drive;
    } cases[] = {
        {mount("/", "overlay", "overlay"), true},
        {mount("/proc", "proc", "proc"), false},
        {mount("/sys/fs/cgroup", "tmpfs", "tmpfs"), false},
        {mount("/dev/shm", "tmpfs", "tmpfs"), false},
        {mount("/run/user/1000", "tmpfs", "tmpfs"), false},
        {mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"), false},
        {mount("/boot/efi", "vfat", "/dev/sda1"), false},
        {mount("/home", "ext4", "/dev/sda3"), false},
        {mount("/media/u/STICK", "vfat", "/dev/sdb1"), true},
        {mount("/run/media/u/DVD", "iso9660", "/dev/sr0"), true},
        {mount("/home/u/ram", "tmpfs", "none"), true},
        {mount("/home/u/.cache/doc", "fuse.portal", "portal"), false},
        {mount("/home/u/.local/mnt", "tmpfs", "none"), false},
        {mount("/mnt/data", "ext4", "/dev/sdc1"), true},
        {mount("/mnt/tools", "tmpfs", "tools"), false},
        {mount("/data", "nfs4", "server:/export"), true},
        {mount("/work", "ext4", "/dev/vda", "/var/lib/volumes/work"), false},
        {mount("/etc/hosts", "ext4", "/dev/vda", "/var/lib/hosts"), false},
    };
    // The mount point is streamed into each failure message so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(is_drive(c.m, home), c.drive) << c.m.mount_point;
}

// describe_mount takes a sysfs root, so a fake tree is built under a temporary folder. In it,
// dev/block/<major>:<minor> links to a partition folder whose parent disk folder holds a removable
// file. The USB disk's path runs through usb1/1-1 and the SATA disk's through ata1.
TEST(DrivesMountTable, KindsFromFileSystemsDevicesAndSysfs) {
    // A fake sysfs: sdb hangs on a USB bus and is removable, sda is a fixed disk.
    tp::test::TempDir sys;
    const fs::path usb =
        sys / "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    const fs::path sata = sys / "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    fs::create_directories(usb / "sdb1");
    fs::create_directories(sata / "sda2");
    tp::test::write_file(usb / "removable", "1\n");
    tp::test::write_file(sata / "removable", "0\n");
    fs::create_directories(sys / "dev/block");
    fs::create_directory_symlink(usb / "sdb1", sys / "dev/block/8:17");
    fs::create_directory_symlink(sata / "sda2", sys / "dev/block/8:2");

    // Sets the device numbers on a copy of the entry and describes it against the fake sysfs. The
    // sources lie under /nonexistent, so no real device node backs them.
    auto describe = [&](MountEntry m, unsigned major, unsigned minor) {
        m.major = major;
        m.minor = minor;
        return describe_mount(m, sys.str());
    };
    Volume stick = describe(mount("/media/u/S", "vfat", "/nonexistent/sdb1"), 8, 17);
    EXPECT_EQ(stick.kind, VolumeKind::Removable);
    EXPECT_TRUE(stick.usb);
    EXPECT_EQ(notice_flags(stick), kVolumeUsb);
    Volume disk = describe(mount("/mnt/d", "ext4", "/nonexistent/sda2"), 8, 2);
    EXPECT_EQ(disk.kind, VolumeKind::Fixed);
    EXPECT_FALSE(disk.usb);
    EXPECT_EQ(notice_flags(disk), 0);
    // The fake sysfs has entries only for 8:17 and 8:2. The CD-ROM, floppy, RAM and network kinds
    // are therefore found with no device facts from it.
    EXPECT_EQ(describe(mount("/media/u/CD", "iso9660", "/dev/sr0"), 11, 0).kind, VolumeKind::CdRom);
    EXPECT_EQ(describe(mount("/media/u/F", "vfat", "/dev/fd0"), 2, 0).kind, VolumeKind::Floppy);
    EXPECT_EQ(describe(mount("/home/u/r", "tmpfs", "none"), 0, 40).kind, VolumeKind::Ram);
    Volume share = describe(mount("/data", "cifs", "//server/share"), 0, 41);
    EXPECT_EQ(share.kind, VolumeKind::Network);
    EXPECT_EQ(notice_flags(share), kVolumeNetwork);
    Volume image = describe(mount("/mnt/img", "iso9660", "/dev/loop3"), 7, 3);
    EXPECT_TRUE(image.loop);
    EXPECT_EQ(notice_flags(image), kVolumeMedia);
}

// Which volumes the user attached (they may open themselves in a pane): removable drives, discs
// and anything below /media or /run/media; never an image, bind or tmpfs mount made elsewhere.
TEST(DrivesMountTable, AttachedVolumesAreTheUsersOwn) {
    // Only the stick has a sysfs entry here, marked removable. It counts as attached even at
    // /mnt/stick, outside the media folders.
    tp::test::TempDir sys;
    const fs::path usb = sys / "devices/pci0000:00/usb1/1-1/host6/block/sdb";
    fs::create_directories(usb / "sdb1");
    tp::test::write_file(usb / "removable", "1\n");
    fs::create_directories(sys / "dev/block");
    fs::create_directory_symlink(usb / "sdb1", sys / "dev/block/8:17");
    // The loop rows are attached only below /media or /run/media. /mnt/cd is attached as a disc,
    // while /mnt/d, a device with no sysfs entry here, is not attached.
    struct Case {
        MountEntry m;
        unsigned major, minor;
        bool attached;
    } cases[] = {
        {mount("/media/u/S", "vfat", "/nonexistent/sdb1"), 8, 17, true},
        {mount("/mnt/stick", "vfat", "/nonexistent/sdb1"), 8, 17, true},
        {mount("/mnt/cd", "iso9660", "/dev/sr0"), 11, 0, true},
        {mount("/media/u/IMG", "iso9660", "/dev/loop2"), 7, 2, true},
        {mount("/run/media/u/DATA", "ext4", "/dev/loop4"), 7, 4, true},
        {mount("/srv/img", "iso9660", "/dev/loop3"), 7, 3, false},
        {mount("/home/u/img", "ext2", "/dev/loop5"), 7, 5, false},
        {mount("/home/u/bound", "ext4", "/dev/vda", "/srv"), 254, 0, false},
        {mount("/home/u/r", "tmpfs", "none"), 0, 40, false},
        {mount("/data", "cifs", "//server/share"), 0, 41, false},
        {mount("/mnt/d", "ext4", "/nonexistent/sda2"), 8, 2, false},
    };
    // Rows are taken by reference because the device numbers are written into each entry before it
    // is described.
    for (Case& c : cases) {
        c.m.major = c.major;
        c.m.minor = c.minor;
        EXPECT_EQ(describe_mount(c.m, sys.str()).attached, c.attached) << c.m.mount_point;
    }
}

TEST(DrivesMountTable, OneDrivePerMountPointRootFirst) {
    // Two mounts share /media/u/A, and the second (parent id 40) stacks on the first. / is listed
    // after the first of them yet must come out first. /proc is no drive, so two volumes remain.
    const auto table = parse_mountinfo("40 28 8:17 / /media/u/A rw - vfat /dev/sdb1 rw\n"
                                       "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                       "41 40 8:33 / /media/u/A rw - ext4 /dev/sdc1 rw\n"
                                       "22 28 0:21 / /proc rw - proc proc rw\n");
    const auto volumes = volumes_from_table(table, "/home/u", "/nonexistent");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].mount_point, "/");
    EXPECT_EQ(volumes[1].source, "/dev/sdc1") << "the later mount hides the earlier one";
    // volume_of picks the deepest mount point that is a whole-component prefix. /media/u/A/x/y
    // lies under /media/u/A, but /media/u/AB only shares characters with it and falls back to /.
    EXPECT_EQ(volume_of(volumes, "/media/u/A/x/y")->mount_point, "/media/u/A");
    EXPECT_EQ(volume_of(volumes, "/media/u/AB")->mount_point, "/");
}

TEST(DrivesMountTable, DiffGivesRemovedChangedAndAdded) {
    // From before to after, / is unchanged, the CD mount point gets a new label, the stick goes
    // and a network share appears.
    const std::vector<Volume> before = {volume("/", "/dev/vda"),
                                        volume("/media/u/S", "/dev/sdb1", VolumeKind::Removable),
                                        volume("/media/u/CD", "/dev/sr0", VolumeKind::CdRom)};
    Volume other_disc = volume("/media/u/CD", "/dev/sr0", VolumeKind::CdRom);
    other_disc.label = "DISC2";
    const std::vector<Volume> after = {volume("/", "/dev/vda"), other_disc,
                                       volume("/data", "srv:/x", VolumeKind::Network)};
    // Here the notices come as removed, changed, added. The relabelled disc counts as new media
    // inserted, and comparing a list with itself gives no notice.
    const auto notices = diff_volumes(before, after);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].change, VolumeChange::Removed);
    EXPECT_EQ(notices[0].volume.mount_point, "/media/u/S");
    EXPECT_EQ(notices[0].flags, kVolumeMedia);
    EXPECT_EQ(notices[1].change, VolumeChange::MediaChanged);
    EXPECT_TRUE(notices[1].inserted);
    EXPECT_EQ(notices[2].change, VolumeChange::Added);
    EXPECT_EQ(notices[2].flags, kVolumeNetwork);
    EXPECT_TRUE(diff_volumes(after, after).empty());
}

// As root: a tmpfs mounted in the home folder becomes a drive, and the watcher reports both the
// mount and the unmount.
TEST(DrivesMountTable, RealMountIsListedAndWatched) {
    // HOME is pointed at a temporary folder so the ramdisk lies in the home folder, where a tmpfs
    // counts as a drive.
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    tp::test::TempDir home;
    const fs::path point = home / "ramdisk";
    fs::create_directory(point);
    const char* old_home = std::getenv("HOME");
    // The old HOME is copied because the pointer from getenv may not survive setenv. old_home
    // still tells whether HOME existed, so the end can unset it instead of leaving it empty.
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", home.str().c_str(), 1);

    // Incremented by the watcher's callback while the test polls it, so it is atomic.
    std::atomic<int> changes{0};
    {
        // The watcher exists before the mount so the mount itself is reported, and the block ends
        // it before HOME is restored.
        MountWatcher watcher([&] { ++changes; });
        ASSERT_TRUE(watcher.watching());
        // GTEST_SKIP returns from the test at once, so HOME is restored here; the restoring code
        // at the end would not run.
        if (::mount("tpdrive", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
            setenv("HOME", saved.c_str(), 1);
            GTEST_SKIP() << "mount refused here";
        }
        // Polls up to 200 times, 10 ms apart (about two seconds), and tells whether at least n
        // changes arrived.
        auto wait_for = [&](int n) {
            for (int i = 0; i < 200 && changes < n; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return changes >= n;
        };
        EXPECT_TRUE(wait_for(1));
        const auto volumes = list_volumes();
        const Volume* v = volume_of(volumes, point.string() + "/file");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->mount_point, point.string());
        EXPECT_EQ(v->kind, VolumeKind::Ram);
        // The count is taken after the mount's notices, so the unmount must add at least one more.
        // Afterwards the path falls back to the root volume.
        const int seen = changes;
        ASSERT_EQ(::umount(point.c_str()), 0);
        EXPECT_TRUE(wait_for(seen + 1));
        EXPECT_EQ(volume_of(list_volumes(), point.string() + "/file")->mount_point, "/");
    }
    if (old_home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}
