// Drives on this system: the mounted volumes a user works with, as the drive list, the drive
// toolbar and the folder trees show them. A drive is identified by its mount point; "on that
// drive" means the longest mount point that prefixes a path.
//
// The drives come from the mount table (/proc/self/mountinfo) with device facts from sysfs; where
// GIO's volume monitor knows a mount, its display name and eject ability are taken from there,
// and GIO mounts that have a local folder outside the mount table (network shares of GVfs) are
// added. Pseudo file systems (proc, sysfs, cgroup, tmpfs under /run, ...) and the system's own
// folders (/boot, /var, ...) are not drives.
//
// list_volumes() uses GIO and is called on the user-interface thread only; the rest is plain data.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mount_table.h"

namespace tp::platform {

enum class VolumeKind { Fixed, Removable, Floppy, CdRom, Network, Ram };

struct Volume {
    std::string mount_point; // the drive's root
    std::string name;        // the desktop's display name; "" when the volume has none
    std::string label;       // the file system's label ("" when none)
    std::string fs_type;
    std::string source; // the device or server the volume comes from
    VolumeKind kind = VolumeKind::Fixed;
    bool usb = false;       // the device hangs on a USB bus
    bool loop = false;      // an image file mounted through a loop device (a virtual disk)
    bool can_eject = false; // GIO can eject or unmount it
    // A volume a user attaches: a removable drive, optical media, a GIO mount that can be ejected,
    // a network share connected through GIO, or any volume below /media or /run/media. Loop,
    // bind, overlay and tmpfs mounts made elsewhere by other programs are not.
    bool attached = false;
    bool operator==(const Volume&) const = default;
};

// Flags of the drive notices: media or virtual disk, USB, network.
inline constexpr int kVolumeMedia = 2;
inline constexpr int kVolumeUsb = 4;
inline constexpr int kVolumeNetwork = 8;
int notice_flags(const Volume& v);

// Whether a mount is a drive: "/" always; never a pseudo file system or a system folder; a mount
// below /media, /run/media or `home` (outside hidden folders) whatever its file system; elsewhere a
// whole block device or network file system.
bool is_drive(const MountEntry& m, const std::string& home);

// The volume of a mount, with the device facts read below `sys_root` (normally "/sys").
Volume describe_mount(const MountEntry& m, const std::string& sys_root);

// The drives of a mount table in its order ("/" first), one per mount point (the visible mount).
std::vector<Volume> volumes_from_table(const std::vector<MountEntry>& table, const std::string& home,
                                       const std::string& sys_root = "/sys");

// The drives now (the table, the user's home folder, sysfs and GIO).
std::vector<Volume> list_volumes();

// The drive that holds `path` (the longest mount point that prefixes it), or null.
const Volume* volume_of(const std::vector<Volume>& volumes, const std::string& path);

// What changed between two lists of drives.
enum class VolumeChange { Added, Removed, MediaChanged };
struct VolumeNotice {
    VolumeChange change;
    Volume volume;         // as it is now (as it was, for Removed)
    int flags = 0;         // notice_flags of the volume
    bool inserted = false; // MediaChanged: a medium is there now
};
// Removed drives first, then changed media (same mount point, another device, label or file
// system), then added drives, each in list order.
std::vector<VolumeNotice> diff_volumes(const std::vector<Volume>& before, const std::vector<Volume>& after);

// Watches the mount table: calls `changed` (on the watcher's own thread) each time the kernel
// reports a change. The callback must only hand the news on (post an event); it runs until the
// watcher is destroyed, which stops and joins the thread.
class MountWatcher {
  public:
    explicit MountWatcher(std::function<void()> changed);
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // False when the table could not be opened for watching (no notices will come).
    bool watching() const { return watching_; }

  private:
    void run();

    std::function<void()> changed_;
    int table_fd_ = -1;
    int stop_fd_ = -1;
    bool watching_ = false;
    std::thread thread_;
};

} // namespace tp::platform
