// What the classes that read through a library or a packer plug-in share (cab, msi, winss, rar,
// wcx): those libraries open files by name, so each class mounts on a local copy of its container
// (the container file itself when it already is a local file), lists the members once at mount
// time into an entry tree, and is read-only.
//
// A member is read either straight from the library (a MemberStream of the class) or from a
// scratch file the library extracted it into; a scratch file lives in a fresh folder under the
// root's temporary folder (<temp>/<prefix>/XXXXXX/<name>) and is removed from the disk as soon as
// it is open, so nothing of it stays behind when the file object closes.
#pragma once

#include <memory>
#include <string>

#include "fs/containers/container.h"

namespace tp::fs {

struct LibraryState : ContainerState {
    explicit LibraryState(FSFile* container_file) : ContainerState(container_file) {}
    ~LibraryState() override;

    // Members are listed at mount time; a state without a tree is never mounted.
    int build_tree() override { return tree ? 0 : -1; }

    FSFile* local = nullptr; // the local copy (one reference), open while mounted
    std::string local_path;
    bool local_is_copy = false; // the copy is removed at unmount
};

// Mounts `cls` on an open container file: makes the local copy with `prefix` and calls `open`
// with the local path to make the class state (it lists the members into st->tree and answers
// nullptr, errno set, when the library refuses the file). On failure the caller keeps its
// reference on `file`.
FSDriver* library_mount(const FSDriverClass* cls, FSFile* file, const char* prefix,
                        LibraryState* (*open)(FSFile* file, const std::string& local_path));

// A fresh scratch folder <temp>/<prefix>/XXXXXX for one extraction; "" (errno set) on failure.
std::string library_scratch_folder(FSDriver* d, const char* prefix);
// Opens the extracted file `folder`/`name` as the member `path` of `d` (its stat answers `entry`)
// and removes the file and its folder from the disk. On failure both are removed as well.
FSFile* library_open_extracted(FSDriver* d, const std::string& path, const FSEntry& entry,
                               const std::string& folder, const std::string& name);

// True when the file at a local path begins with the `size` bytes of `magic`. The classes test a
// file's signature before they hand it to a library that writes warnings about foreign files.
bool library_has_magic(const std::string& local_path, const void* magic, size_t size);

// The last component of a member path (the name an extraction writes under).
std::string library_base_name(const std::string& path);

// The record of one of the five classes: the read-only slots they share plus their own.
constexpr FSDriverClass
library_class(const char* name, uint32_t capabilities,
              FSDriver* (*mount_path)(FSRoot*, FSDriver*, const std::string&, int, const std::string&),
              FSDriver* (*mount_file)(FSFile*),
              FSFile* (*open_file)(FSDriver*, const std::string&, int, const FSEntry*)) {
    FSDriverClass c{
        .capabilities = capabilities, .name = name, .extension = name, .separator = '/', .unix_mode = false};
    c.mount_path = mount_path;
    c.release = container_release;
    c.mount_file = mount_file;
    c.unmount = container_unmount;
    c.type_name = container_type_name;
    c.is_read_only = kStubOne;
    c.test = kStubOne;
    c.make_dir = container_read_only_fail;
    c.rename = container_rename_fail;
    c.remove = container_remove_fail;
    c.stat = container_tree_stat;
    c.info_lines = container_no_lines;
    c.set_time = container_read_only_fail;
    c.open_dir = container_tree_open_dir;
    c.volume_label = container_no_label;
    c.free_space = container_free_space;
    c.open_file = open_file;
    return c;
}

} // namespace tp::fs
