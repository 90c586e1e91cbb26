// Where the desktop keeps a user's folders: home, the XDG base and user directories, and the
// folder of the running executable.
#pragma once

#include <string>

namespace tp::platform {

// $HOME when set and absolute, else the home folder of the password database, else "/".
std::string home_folder();

// $XDG_CONFIG_HOME, else ~/.config.
std::string xdg_config_home();

// $XDG_DATA_HOME, else ~/.local/share.
std::string xdg_data_home();

// An XDG user directory ("DESKTOP", "DOCUMENTS", "DOWNLOAD", ...) as configured in
// $XDG_CONFIG_HOME/user-dirs.dirs; unconfigured, DESKTOP is ~/Desktop and the others the home
// folder (the rule of xdg-user-dir).
std::string xdg_user_dir(const std::string& name);

// The absolute path of the running executable and the folder that holds it (empty when unknown).
std::string executable_path();
std::string executable_folder();

// Creates `path` and its missing parents (mode 0777 less the umask). 0 / -1 (errno).
int make_folders(const std::string& path);

// True when `path` names an existing folder (following links).
bool is_folder(const std::string& path);

} // namespace tp::platform
