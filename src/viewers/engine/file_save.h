// Saving a viewer's document to a local file without putting the old content at risk: the bytes
// go to a temporary file beside the target, which is flushed and then renamed over the target, so
// a failed write (a full disk) leaves the old file whole. A target that exists keeps its
// permission bits; a symbolic link is followed (the file it names is replaced).
#pragma once

#include <string>

namespace tp::viewers {

// 0 on success; otherwise -1 with errno set (the temporary file is removed again).
int save_file_replacing(const std::string& path, const std::string& bytes);

} // namespace tp::viewers
