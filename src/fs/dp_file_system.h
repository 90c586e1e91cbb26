// Locations as objects: CFileSystemDir owns one location (a driver chain plus a folder);
// CDPFileSystem is the location of a pane and of every file operation, with the operations they
// use. Not copyable (copy a location with assign()). Threads: one thread at a time, as the chain.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::fs {

class CFileSystemDir {
  public:
    CFileSystemDir() = default;
    CFileSystemDir(const CFileSystemDir&) = delete;
    CFileSystemDir& operator=(const CFileSystemDir&) = delete;
    virtual ~CFileSystemDir() { location_release(&loc_); }

    // The text path of the folder with the given separator ("" when there is no location).
    virtual std::string path_text(char sep) const;

    const FSLocation& location() const { return loc_; }
    FSDriver* driver() const { return loc_.driver; }
    const std::string& folder() const { return loc_.folder; }
    // Takes a copy of another location (references added).
    void assign(const FSLocation& loc) { location_copy(&loc_, loc); }

  protected:
    FSLocation loc_;
};

class CDPFileSystem : public CFileSystemDir {
  public:
    using CFileSystemDir::path_text;
    // The path text with '/', the separator of this platform.
    virtual std::string path_text() const { return path_text('/'); }

    // Resolves an absolute path and keeps its location (and trailing file name). Answers false
    // (errno set) with the location unchanged when the path does not resolve.
    bool open(FSRoot* root, const std::string& path, const FSRegistry& reg = registry());
    // Moves by a relative path (Change folder); `focus` receives the name to put the cursor on.
    bool change_folder(const std::string& relative, std::string* focus = nullptr,
                       const FSRegistry& reg = registry());
    bool go_parent(std::string* focus = nullptr, const FSRegistry& reg = registry()) {
        return change_folder("..", focus, reg);
    }
    // The text path, with or without the trailing file name that resolution left.
    std::string path(bool with_file_name) const;
    const std::string& file_name() const { return file_name_; }
    // The class identifier of the innermost driver (kClassNone without a location; classes
    // outside the registry table, such as memory, also answer kClassNone).
    int class_id() const;
    // The innermost driver has no parent and the folder is its root.
    bool is_root() const { return loc_.driver && !loc_.driver->parent && loc_.folder.empty(); }

    // Operations on a name inside the folder (a relative path).
    int stat(const std::string& name, FSEntry* out) const;
    int make_folder(const std::string& name, int64_t time = kTimeAllOnes);
    int rename(const std::string& from, const std::string& to);
    int set_attr(const std::string& name, uint32_t value);
    int set_time(const std::string& name, int64_t time = kTimeAllOnes); // kTimeAllOnes: now
    // Opens a file inside the folder (the caller owns the file object).
    FSFile* open_file(const std::string& name, int mode, const FSEntry* entry = nullptr);
    // The volume's label on local disks, the class name elsewhere.
    int volume_label(std::string* out) const;
    int free_space(uint64_t* total, uint64_t* free) const;
    void release();

  private:
    std::string inner(const std::string& name) const;
    std::string file_name_;
};

} // namespace tp::fs
