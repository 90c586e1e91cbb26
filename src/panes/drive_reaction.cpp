/*
 * Decides what a pane does when a volume notice arrives. pane_reaction first drops notices while
 * the pane is busy, then filters by the kind of change and the device options. arrived() or
 * removed() then picks the action from the pane's situation, and is_on_drive supplies the on_drive
 * flags.
 */
#include "panes/drive_reaction.h"

namespace tp::panes {

bool is_on_drive(bool on_host, const std::string& folder, const std::string& mount_point,
                 const std::vector<platform::Volume>& volumes) {
    if (!on_host) return false;
    const platform::Volume* v = platform::volume_of(volumes, folder);
    // The folder counts as on the drive only when the volume chosen for it is exactly this mount
    // point, so a drive mounted below it is a different drive.
    return v && v->mount_point == mount_point;
}

namespace {

// Only the active, visible pane opens a new drive, unless the other pane already shows it.
DriveAction arrived(const PaneSituation& pane) {
    if (!pane.active || !pane.shown) return DriveAction::None;
    // When the other pane already shows the drive and this one does not, the other pane is
    // activated instead of opening the root a second time.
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
        // Any one matching flag is enough: a drive flagged both USB and network is wanted with
        // o.usb off as long as o.network is on.
        const bool wanted = ((n.flags & platform::kVolumeUsb) && o.usb) ||
                            ((n.flags & platform::kVolumeMedia) && o.cd) ||
                            ((n.flags & platform::kVolumeNetwork) && o.network);
        return wanted ? arrived(pane) : DriveAction::None;
    }
    case platform::VolumeChange::Removed:
        return removed(pane);
    case platform::VolumeChange::MediaChanged:
        if (!n.inserted) return removed(pane);
        return o.cd ? arrived(pane) : DriveAction::None;
    }
    return DriveAction::None;
}

} // namespace tp::panes
