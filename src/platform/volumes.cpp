/*
 * Turns the mount table into the program's list of drives and reports how that list changes.
 * volumes_from_table keeps the visible mount of each mount point and filters it with is_drive.
 * describe_mount then classifies each one from its type, its source and its sysfs folder.
 * list_volumes merges GIO's mounts into the result through add_gio_mounts. volume_of and
 * diff_volumes work on such lists keyed by mount point. MountWatcher runs a thread that waits on
 * the mount table and on a stop eventfd, calling back on each change until the destructor signals
 * and joins it.
 */
#include "platform/volumes.h"

#include <gio/gio.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

#include "platform/user_folders.h"

namespace tp::platform {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// File systems of the kernel and of the desktop's plumbing: never drives.
bool is_pseudo(const std::string& type) {
    static constexpr std::string_view kPseudo[] = {
        "proc",    "sysfs",           "devtmpfs",    "devpts",    "cgroup",     "cgroup2",   "securityfs",
        "debugfs", "tracefs",         "configfs",    "fusectl",   "mqueue",     "hugetlbfs", "pstore",
        "bpf",     "autofs",          "binfmt_misc", "efivarfs",  "rpc_pipefs", "nsfs",      "selinuxfs",
        "nfsd",    "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs"};
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

// The system's own folders: a volume mounted there is part of the system, not a drive.
bool is_system_folder(const std::string& mp) {
    static constexpr std::string_view kSystem[] = {
        "/bin",   "/boot",    "/dev",     "/efi",     "/etc",       "/home", "/lib",  "/lib32",
        "/lib64", "/libexec", "/media",   "/mnt",     "/net",       "/opt",  "/proc", "/rescue",
        "/root",  "/run",     "/sbin",    "/srv",     "/sys",       "/tmp",  "/usr",  "/usr/local",
        "/var",   "/var/log", "/var/tmp", "/var/lib", "/var/cache", "/snap"};
    // Exact entries such as "/media" are system folders themselves, while the prefixes below
    // exclude whole subtrees.
    if (std::find(std::begin(kSystem), std::end(kSystem), mp) != std::end(kSystem)) return true;
    for (std::string_view below : {"/proc/", "/sys/", "/dev/", "/boot/", "/snap/", "/var/lib/", "/usr/"}) {
        if (starts_with(mp, below)) return true;
    }
    // Everything under /run belongs to the system except /run/media, so "/run/user/1000/doc" is
    // excluded and "/run/media/u/STICK" is not.
    return starts_with(mp, "/run/") && !starts_with(mp, "/run/media/");
}

bool is_network_type(const std::string& type) {
    static constexpr std::string_view kNetwork[] = {
        "nfs",  "nfs4",      "cifs",       "smb3",  "smbfs", "ncpfs",          "afs",
        "ceph", "glusterfs", "fuse.sshfs", "sshfs", "davfs", "fuse.glusterfs", "fuse.rclone"};
    return std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork);
}

bool has_hidden_component(std::string_view path) {
    // Any component that starts with a dot matches, for example "/.cache/x". Callers pass the part
    // below an area, which begins with a slash.
    return path.find("/.") != std::string_view::npos;
}

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The sysfs folder of the block device behind a mount, resolved ("" when there is none).
std::string sys_block_folder(const MountEntry& m, const std::string& sys_root) {
    // The table's device numbers are used unless the source is a /dev path to a block device,
    // whose st_rdev then replaces them.
    unsigned major = m.major, minor = m.minor;
    struct stat st;
    if (starts_with(m.source, "/dev/") && stat(m.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        major = ::major(st.st_rdev);
        minor = ::minor(st.st_rdev);
    }
    // For 8:1 this gives "<sys_root>/dev/block/8:1", a link that realpath resolves to the device's
    // folder, whose path runs through its bus.
    const std::string link = sys_root + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    if (!realpath(link.c_str(), resolved)) return {};
    return resolved;
}

} // namespace

int notice_flags(const Volume& v) {
    int flags = 0;
    // A USB stick is announced as USB alone, so that the USB option alone decides about it.
    if (v.usb) flags |= kVolumeUsb;
    // A removable drive that is not USB, optical and floppy drives, and loop devices count as
    // media. A removable USB drive gets only the USB flag.
    if ((v.kind == VolumeKind::Removable && !v.usb) || v.kind == VolumeKind::CdRom ||
        v.kind == VolumeKind::Floppy || v.loop)
        flags |= kVolumeMedia;
    if (v.kind == VolumeKind::Network) flags |= kVolumeNetwork;
    return flags;
}

bool is_drive(const MountEntry& m, const std::string& home) {
    // The root is accepted before the pseudo and system-folder tests can reject it.
    if (m.mount_point == "/") return true;
    if (is_pseudo(m.fs_type) || is_system_folder(m.mount_point)) return false;
    // A home of "/" would put every mount under it, so it is dropped as an area.
    const std::string home_prefix = home == "/" ? std::string() : home;
    for (const std::string& area : {std::string("/media"), std::string("/run/media"), home_prefix}) {
        // The area itself is not a drive. Once a mount lies below an area, that area alone
        // decides: with home /home/u, "/home/u/.cache/x" leaves "/.cache/x" and is refused.
        if (area.empty() || !is_under_mount(m.mount_point, area) || m.mount_point == area) continue;
        return !has_hidden_component(m.mount_point.substr(area.size()));
    }
    // A whole file system elsewhere: a device's or a server's, not a folder bound to a second place.
    if (m.root != "/") return false;
    // Outside the areas only a /dev source or a network file system type qualifies, so tmpfs or
    // overlay mounts there are left out.
    return starts_with(m.source, "/dev/") || is_network_type(m.fs_type);
}

Volume describe_mount(const MountEntry& m, const std::string& sys_root) {
    Volume v;
    v.mount_point = m.mount_point;
    v.fs_type = m.fs_type;
    v.source = m.source;
    v.label = device_label(m.source);
    // Kinds are tried in order, network first. Anything unmatched stays Fixed and may still become
    // Removable from sysfs below.
    if (is_network_type(m.fs_type)) {
        v.kind = VolumeKind::Network;
    } else if (m.fs_type == "iso9660" || m.fs_type == "udf" || starts_with(m.source, "/dev/sr") ||
               starts_with(m.source, "/dev/cdrom")) {
        v.kind = VolumeKind::CdRom;
    } else if (starts_with(m.source, "/dev/fd")) {
        v.kind = VolumeKind::Floppy;
    } else if (m.fs_type == "tmpfs" || m.fs_type == "ramfs") {
        v.kind = VolumeKind::Ram;
    }
    v.loop = starts_with(m.source, "/dev/loop");
    const std::string block = sys_block_folder(m, sys_root);
    if (!block.empty()) {
        // Because the resolved path runs through the bus, a "/usb" component marks a USB device.
        v.usb = block.find("/usb") != std::string::npos;
        // A partition's "removable" flag is its disk's.
        std::string removable = read_line(block + "/removable");
        if (removable.empty()) removable = read_line(block + "/../removable");
        // Only Fixed is upgraded, so a USB optical drive stays CdRom.
        if (v.kind == VolumeKind::Fixed && (removable == "1" || v.usb)) v.kind = VolumeKind::Removable;
    }
    const bool user_area = (is_under_mount(m.mount_point, "/media") && m.mount_point != "/media") ||
                           (is_under_mount(m.mount_point, "/run/media") && m.mount_point != "/run/media");
    const bool device = v.kind == VolumeKind::Removable || v.kind == VolumeKind::CdRom ||
                        v.kind == VolumeKind::Floppy || v.usb;
    // A loop device counts as attached only below /media or /run/media. add_gio_mounts may later
    // mark ejectable mounts as attached, but never loop ones.
    v.attached = user_area || (device && !v.loop);
    return v;
}

std::vector<Volume> volumes_from_table(const std::vector<MountEntry>& table, const std::string& home,
                                       const std::string& sys_root) {
    // The last mount at a mount point is the visible one.
    std::map<std::string, size_t> visible;
    // Later entries overwrite earlier ones: with "/mnt/x" at index 3 and again at 7, only entry 7
    // is described.
    for (size_t i = 0; i < table.size(); ++i)
        visible[table[i].mount_point] = i;
    std::vector<Volume> volumes;
    for (size_t i = 0; i < table.size(); ++i) {
        const MountEntry& m = table[i];
        if (visible[m.mount_point] != i || !is_drive(m, home)) continue;
        Volume v = describe_mount(m, sys_root);
        // Inserting at the front keeps the root first even when the table lists it after other
        // drives.
        if (v.mount_point == "/")
            volumes.insert(volumes.begin(), std::move(v));
        else
            volumes.push_back(std::move(v));
    }
    return volumes;
}

namespace {

// Holds one GObject reference and drops it at scope exit. Copying is deleted so the reference is
// released only once.
template <class T> struct GObjectPtr {
    T* p;
    explicit GObjectPtr(T* object) : p(object) {}
    ~GObjectPtr() {
        if (p) g_object_unref(p);
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
};

std::string take_string(char* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// Completes the drives with what GIO's volume monitor knows: display names and eject ability of
// the mounts it lists, and its mounts with a local folder that the table does not show.
void add_gio_mounts(std::vector<Volume>& volumes) {
    GObjectPtr<GVolumeMonitor> monitor(g_volume_monitor_get());
    if (!monitor.p) return;
    GList* mounts = g_volume_monitor_get_mounts(monitor.p);
    for (GList* l = mounts; l; l = l->next) {
        GMount* mount = G_MOUNT(l->data);
        if (g_mount_is_shadowed(mount)) continue;
        GObjectPtr<GFile> root(g_mount_get_root(mount));
        const std::string path = take_string(root.p ? g_file_get_path(root.p) : nullptr);
        // A mount with no local path has no mount point to match against, so it is skipped.
        if (path.empty()) continue;
        const std::string name = take_string(g_mount_get_name(mount));
        auto it = std::find_if(volumes.begin(), volumes.end(),
                               [&](const Volume& v) { return v.mount_point == path; });
        if (it == volumes.end()) {
            // GVfs serves these through its own file system; the mount table only has that.
            Volume v;
            v.mount_point = path;
            v.fs_type = "gvfs";
            GObjectPtr<GFile> location(g_mount_get_default_location(mount));
            v.source = take_string(location.p ? g_file_get_uri(location.p) : nullptr);
            // A default location with a file: URI counts as Fixed, and any other scheme as
            // Network.
            v.kind = starts_with(v.source, "file:") ? VolumeKind::Fixed : VolumeKind::Network;
            // A share the user connected to in the desktop.
            v.attached = true;
            volumes.push_back(std::move(v));
            // push_back may move the elements, so it is reset to the new entry. The name and eject
            // fields below are then filled for new and existing volumes alike.
            it = volumes.end() - 1;
        }
        it->name = name;
        it->can_eject = g_mount_can_eject(mount) || g_mount_can_unmount(mount);
        // GIO takes a loop-mounted image for a disc; an image mounted by another program is not
        // a volume the user attached.
        if (g_mount_can_eject(mount) && !it->loop) it->attached = true;
    }
    g_list_free_full(mounts, g_object_unref);
}

} // namespace

std::vector<Volume> list_volumes() {
    std::vector<Volume> volumes = volumes_from_table(read_mount_table(), home_folder());
    add_gio_mounts(volumes);
    return volumes;
}

const Volume* volume_of(const std::vector<Volume>& volumes, const std::string& path) {
    const Volume* best = nullptr;
    for (const Volume& v : volumes) {
        // The longest matching mount point wins: for "/home/u/f" with "/" and "/home" listed,
        // "/home" is the answer.
        if (is_under_mount(path, v.mount_point) && (!best || v.mount_point.size() > best->mount_point.size()))
            best = &v;
    }
    return best;
}

std::vector<VolumeNotice> diff_volumes(const std::vector<Volume>& before, const std::vector<Volume>& after) {
    auto find = [](const std::vector<Volume>& list, const std::string& mp) {
        return std::find_if(list.begin(), list.end(), [&](const Volume& v) { return v.mount_point == mp; });
    };
    std::vector<VolumeNotice> notices;
    for (const Volume& v : before) {
        if (find(after, v.mount_point) == after.end())
            notices.push_back({VolumeChange::Removed, v, notice_flags(v), false});
    }
    for (const Volume& v : after) {
        auto old = find(before, v.mount_point);
        // Only a different source, label or file system type at the same mount point counts. A
        // change of name, kind or flags alone does not.
        if (old != before.end() &&
            (old->source != v.source || old->label != v.label || old->fs_type != v.fs_type))
            notices.push_back({VolumeChange::MediaChanged, v, notice_flags(v), true});
    }
    for (const Volume& v : after) {
        if (find(before, v.mount_point) == before.end())
            notices.push_back({VolumeChange::Added, v, notice_flags(v), false});
    }
    return notices;
}

MountWatcher::MountWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
    // If either open fails, watching_ stays false and no thread starts, so the destructor only
    // closes what did open.
    table_fd_ = open(kMountInfoPath, O_RDONLY | O_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if (table_fd_ < 0 || stop_fd_ < 0) return;
    watching_ = true;
    thread_ = std::thread([this] { run(); });
}

MountWatcher::~MountWatcher() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Any nonzero count makes stop_fd_ readable, which run takes as the signal to return, and
        // that lets the join finish.
        [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
        thread_.join();
    }
    if (table_fd_ >= 0) close(table_fd_);
    if (stop_fd_ >= 0) close(stop_fd_);
}

void MountWatcher::run() {
    // Mount table changes arrive as POLLPRI, with POLLERR, on the open mountinfo file. run never
    // reads that file.
    pollfd fds[2] = {{table_fd_, POLLPRI, 0}, {stop_fd_, POLLIN, 0}};
    while (true) {
        // The timeout is infinite, so the thread sleeps until a change or the stop signal. EINTR
        // retries, and any other poll error ends the thread silently.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop signal is checked first, so no callback runs once the destructor has written to
        // the eventfd.
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLPRI | POLLERR)) changed_();
    }
}

} // namespace tp::platform
