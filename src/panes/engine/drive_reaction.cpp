/*
 * Holds the rules for a pane's reaction to a volume notice. pane_reaction filters the notice by
 * its kind, the device options and whether the user attached the volume, then arrived() or
 * removed() picks the action from the pane's situation. folder_after_drive chooses where a pane
 * goes for OpenFallback, testing candidates through the caller's is_folder.
 */
#include "panes/engine/drive_reaction.h"

namespace tp::panes {

bool is_on_drive(bool on_host, const std::string& folder, const std::string& mount_point,
                 const std::vector<platform::Volume>& volumes) {
    if (!on_host) return false;
    const platform::Volume* v = platform::volume_of(volumes, folder);
    return v && v->mount_point == mount_point;
}

namespace {

// Only the active, visible pane opens a new drive, unless the other pane already shows it.
DriveAction arrived(const PaneSituation& pane) {
    if (!pane.active || !pane.shown) return DriveAction::None;
    // A pane already on the drive reopens its root rather than handing focus to the other pane.
    if (pane.on_drive || !pane.other_on_drive) return DriveAction::OpenRoot;
    return DriveAction::ActivateOther;
}

DriveAction removed(const PaneSituation& pane) {
    return pane.on_drive ? DriveAction::OpenFallback : DriveAction::None;
}

} // namespace

DriveAction pane_reaction(const platform::VolumeNotice& n, const PaneSituation& pane,
                          const DevChgOptions& o) {
    if (pane.busy) return DriveAction::None;
    switch (n.change) {
    case platform::VolumeChange::Added: {
        // Only what the user attached moves a pane; other programs mount what they like.
        const bool wanted = n.volume.attached && (((n.flags & platform::kVolumeUsb) && o.usb) ||
                                                  ((n.flags & platform::kVolumeMedia) && o.cd) ||
                                                  ((n.flags & platform::kVolumeNetwork) && o.network));
        return wanted ? arrived(pane) : DriveAction::None;
    }
    case platform::VolumeChange::Removed:
        return removed(pane);
    case platform::VolumeChange::MediaChanged:
        if (!n.inserted) return removed(pane);
        // A medium inserted into a drive that stays mounted counts as an arrival only with the CD
        // option on and an attached volume.
        return o.cd && n.volume.attached ? arrived(pane) : DriveAction::None;
    }
    return DriveAction::None;
}

std::string folder_after_drive(const std::string& before, const std::string& mount_point,
                               const std::string& home,
                               const std::function<bool(const std::string&)>& is_folder) {
    // An empty `before` is never passed to is_folder.
    if (!before.empty() && is_folder(before)) return before;
    std::string above = mount_point;
    while (above.size() > 1) {
        const size_t slash = above.find_last_of('/');
        if (slash == std::string::npos) break;
        // Walks up one component at a time: for /media/usb/disk it tries /media/usb, then /media,
        // then /, and falls back to home only if none is a folder.
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        if (is_folder(above)) return above;
    }
    return home;
}

} // namespace tp::panes
