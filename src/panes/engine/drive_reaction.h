// What a pane does when a drive comes, goes or changes its medium: the rules that decide, apart
// from the windows that carry them out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/volumes.h"

namespace tp::panes {

// "On that drive": the pane's innermost driver is the local-disk driver and the drive is the
// longest mount point of `volumes` that prefixes the folder (so a folder of the drive, but not a
// container on it and not a drive mounted below it).
bool is_on_drive(bool on_host, const std::string& folder, const std::string& mount_point,
                 const std::vector<platform::Volume>& volumes);

// The options that let a new drive open itself in a pane.
struct DevChgOptions {
    bool usb = true;     // EnableDevChgUSB
    bool cd = true;      // EnableDevChgCD
    bool network = true; // EnableDevChgNetworkMap
};

// What a pane knows of itself and its other pane when a notice arrives.
struct PaneSituation {
    bool active = false;         // the active pane of its frame
    bool shown = false;          // it and its parent windows are shown
    bool on_drive = false;       // this pane is on the notice's drive
    bool other_on_drive = false; // the other pane is
    bool busy = false;           // either pane's location is busy with an operation
};

enum class DriveAction {
    None,
    OpenRoot,      // open the drive's root (and put the cursor on "autorun.inf" when it is there)
    ActivateOther, // the other pane already shows the drive: make it the active pane
    OpenFallback,  // leave the drive: back to the folder shown before the drive opened itself in
                   // the pane, else the nearest folder above that is left, else home
};

// The pane part of a notice (the tree part always runs). A drive opens itself in a pane only when
// the user attached it (platform::Volume::attached).
DriveAction pane_reaction(const platform::VolumeNotice& notice, const PaneSituation& pane,
                          const DevChgOptions& options);

// Where a pane goes when the drive at `mount_point` that it shows goes away: `before` (the folder
// it showed before the drive opened itself there; "" when it did not) when that is still a
// folder, else the nearest folder above the drive that is left, else `home`.
std::string folder_after_drive(const std::string& before, const std::string& mount_point,
                               const std::string& home,
                               const std::function<bool(const std::string&)>& is_folder);

} // namespace tp::panes
