// The program's per-user temporary folder and the removal routines that keep it clean.
#pragma once

#include <string>
#include <vector>

namespace tp::platform {

// The parent of the program's temporary folder: $TMPDIR when set and absolute, else "/tmp".
std::string system_temp_parent();

// The program's per-user temporary folder: system_temp_parent() + "/Twinpane-<uid>".
std::string user_temp_folder();

// Makes `path` a private folder of the current user: creates it with mode 0700, or accepts an
// existing folder that the user owns (tightening its mode to 0700). Refuses a symbolic link, a
// non-folder and a folder owned by someone else (errno EEXIST, ENOTDIR or EPERM). 0 / -1 (errno).
int make_private_folder(const std::string& path);

// Removes `path` with everything below it, never following symbolic links (a link is removed,
// not its target). A missing path counts as removed. 0 / -1 (errno of the first failure; the
// removal goes on past failures so that as much as possible is gone).
int remove_tree(const std::string& path);

// Removes everything inside the folder `path` except the entries named in `keep` (names directly
// inside it) and keeps the folder itself. 0 / -1 (errno).
int empty_folder(const std::string& path, const std::vector<std::string>& keep = {});

// Several instances of the program share the per-user temporary folder. Each holds a shared lock
// on `lock_path` while it runs (hold_instance_lock returns the descriptor, or -1); at exit the
// instance that can turn its lock into an exclusive one is the last and may delete the folder.
int hold_instance_lock(const std::string& lock_path);
bool is_last_instance(int lock_fd);

} // namespace tp::platform
