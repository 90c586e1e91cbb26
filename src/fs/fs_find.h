// Entry records as objects, and folder enumeration with a look-ahead (to know whether the
// current entry is the last).
#pragma once

#include "fs/fs_handles.h"

namespace tp::fs {

class CFindData {
  public:
    virtual ~CFindData() = default;
    virtual bool is_valid() const { return true; }
};

// One entry record; its layout travels with it (FSEntry::unix_layout).
class CFSFindData : public CFindData {
  public:
    CFSFindData() = default;
    explicit CFSFindData(const FSEntry& e) : entry_(e) {}

    const FSEntry& entry() const { return entry_; }
    FSEntry& entry() { return entry_; }
    bool unix_layout() const { return entry_.unix_layout; }
    const std::string& name() const { return entry_.name; }
    bool is_directory() const { return entry_.is_directory(); }
    bool opens_as_folder() const { return entry_.opens_as_folder(); }
    bool is_read_only() const { return entry_.is_read_only(); }
    int64_t size() const { return entry_.size; }
    int64_t write_time() const { return entry_.mtime; }

  protected:
    FSEntry entry_;
};

// Enumerates a folder: after a successful next() the find data holds the current entry and
// is_last() tells whether another follows.
class CFSFileFind : public CFSDir, public CFSFindData {
  public:
    bool open(FSDriver* d, const std::string& path);
    bool next();
    bool is_last() const { return !has_ahead_; }
    void close() override;

  private:
    FSEntry ahead_;
    bool has_ahead_ = false;
};

} // namespace tp::fs
