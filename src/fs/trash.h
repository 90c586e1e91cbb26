// The freedesktop.org Trash: files sent there can be restored from the desktop's trash folder.
#pragma once

#include <string>

namespace tp::fs {

// Moves the file or link at the absolute local path `path` into the trash of its volume: the home
// trash ($XDG_DATA_HOME/Trash) when the file is on the home trash's volume, otherwise the volume's
// "$topdir/.Trash/$uid" (when it exists as a sticky folder that is no link) or "$topdir/.Trash-$uid".
// Writes the ".trashinfo" record first, as the specification of the trash asks. Folders are refused
// (EISDIR). Answers 0, or -1 with errno set and nothing moved.
int trash_file(const std::string& path);

// The home trash folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash).
std::string home_trash_dir();

} // namespace tp::fs
