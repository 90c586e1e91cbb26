// The special-folder menu: the folders behind its entries "menu0" to "menu19" on this desktop.
#pragma once

#include <array>
#include <string>

namespace tp::engine {

inline constexpr int kSpecialFolders = 20;

// The folders of the program that the table needs from its settings.
struct SpecialFolderSettings {
    std::string plugins;     // Folder of Plugin
    std::string data;        // the program's per-user data folder
    std::string profile;     // the folder of the settings store
    std::string downloads;   // Folder_Downloads
};

// The folder of each entry, in entry order: Network (none), Documents, Program Files (/usr/bin),
// Windows (/etc), System (/usr/lib), Temp (the temporary folder that holds the program's own),
// Desktop, Startup (~/.config/autostart), Start Menu (~/.local/share/applications), All Users
// Start Menu (/usr/share/applications), All Users Startup (/etc/xdg/autostart), CD Burner (none),
// Quick Launch (none), User (home), Plugins, All Users Desktop (none), Data, Profile, Recent
// Documents (none), Downloads. An entry without an equivalent is empty.
std::array<std::string, kSpecialFolders> special_folders(const SpecialFolderSettings& settings);

} // namespace tp::engine
