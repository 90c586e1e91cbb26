// A local file written under a name of its own beside its target and renamed over the target
// only once complete: a failed write (a full disk) leaves the target as it was and no partial
// file behind. Replacing keeps the permission bits of the file replaced; a new file gets 0666
// less the umask.
//
// Threads: one object, one thread.
#pragma once

#include <cstddef>
#include <string>

namespace tp::platform {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ~ReplacingFile(); // an uncommitted file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the file beside `target` (same folder, a hidden name). 0, or -1 (errno) when it
    // cannot be made (the folder is not writable, the target is a folder).
    int open(const std::string& target);
    // Writes all `n` bytes; 0, or -1 (errno; ENOSPC for a full disk).
    int write(const void* data, size_t n);
    // Flushes, closes and renames the file over the target. 0, or -1 (errno) with the written
    // file removed and the target untouched.
    int commit();
    // Removes the written file (also done by the destructor without commit).
    void discard();

    // The name the file is written under while it is made.
    const std::string& written_path() const { return written_; }

  private:
    int fd_ = -1;
    std::string target_;
    std::string written_;
};

} // namespace tp::platform
