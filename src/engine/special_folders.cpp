/*
 * Maps each special-folder menu entry to a folder on this desktop, taking fixed system paths, XDG
 * user folders and the program's own folders from the settings.
 */
#include "engine/special_folders.h"

#include "platform/temp_folder.h"
#include "platform/user_folders.h"

namespace tp::engine {

std::array<std::string, kSpecialFolders> special_folders(const SpecialFolderSettings& settings) {
    const std::string home = platform::home_folder();
    // The order must match the entries menu0 to menu19; an empty string marks an entry with no
    // equivalent.
    return {
        "",
        platform::xdg_user_dir("DOCUMENTS"),
        "/usr/bin",
        "/etc",
        "/usr/lib",
        platform::system_temp_parent(),
        platform::xdg_user_dir("DESKTOP"),
        platform::xdg_config_home() + "/autostart",
        platform::xdg_data_home() + "/applications",
        "/usr/share/applications",
        "/etc/xdg/autostart",
        "",
        "",
        home,
        settings.plugins,
        "",
        settings.data,
        settings.profile,
        "",
        settings.downloads,
    };
}

} // namespace tp::engine
