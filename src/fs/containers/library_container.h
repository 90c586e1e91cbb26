// What the classes that read through a library or a packer plug-in share (cab, msi, winss, rar,
// wcx): those libraries open files by name, so each class mounts on a local copy of its container
// (the container file itself when it already is a local file), lists the members once at mount
// time into an entry tree, and is read-only.
//
// The libraries themselves run in a helper process (library_helper.h), one per mounted container:
// a library that faults on a damaged file ends only the helper, and the mount, open or test that
// asked fails with EIO and a diagnostic (container_diagnostic) that names the file and the signal.
// A later open starts a fresh helper. Before anything is handed over, the class takes a first
// look at the file in this process (its signature and the header fields it can check), so that
// files of other kinds are never copied nor given to a helper.
//
// A member is read either straight from the library (a stream the helper serves) or from a
// scratch file the helper extracted it into; a scratch file lives in a fresh folder under the
// root's temporary folder (<temp>/<prefix>/XXXXXX/<name>) and is removed from the disk as soon as
// it is open, so nothing of it stays behind when the file object closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/containers/container.h"
#include "fs/containers/library_helper.h"

namespace tp::fs {

// What the helper is told besides the class and the file: the plug-ins (paths) to offer the file
// to, in order, and the streaming switch of plug-in extraction (wcx only).
struct LibraryPlugins {
    std::vector<std::string> paths;
    bool streaming = false;
};

// How a class reads its containers.
struct LibraryKind {
    const char* name;    // the class name, the helper's name for the reader and the scratch prefix
    const char* library; // the library's name for messages ("libmspack")
    bool extracts;       // members are extracted into scratch files (else the helper streams them)
    // The first look in this process, on the open container file (read through its operations;
    // the position afterwards does not matter): false when the file cannot be of this class.
    bool (*accept)(FSFile* file);
    // wcx: the plug-ins as loaded now; nullptr for the others.
    LibraryPlugins (*plugins)();
};

struct LibraryState : ContainerState {
    LibraryState(FSFile* container_file, const LibraryKind* kind)
        : ContainerState(container_file), kind(kind) {}
    ~LibraryState() override;

    // Members are listed at mount time; a state without a tree is never mounted.
    int build_tree() override { return tree ? 0 : -1; }

    const LibraryKind* kind;
    FSFile* local = nullptr; // the local copy (one reference), open while mounted
    std::string local_path;
    bool local_is_copy = false;            // the copy is removed at unmount
    std::unique_ptr<LibraryHelper> helper; // with the container open; nullptr after a failure
    int helper_starts = 0;                 // so that streams of an earlier helper know it is gone
    std::vector<std::string> links;        // by member: a link's target text, "" for the others
};

// Mounts the class `cls` read as `kind` on an open container file: the first look, the local
// copy, a helper that opens and lists it. On failure (errno set) the caller keeps its reference
// on `file`.
FSDriver* library_mount(const FSDriverClass* cls, const LibraryKind* kind, FSFile* file);

// open_file and test of the five classes. The test runs in the helper; every member it names
// goes into `report` as damaged (EIO, the library's reason as detail; "" for the container
// itself). Without a report, the findings go out as diagnostics "PATH/MEMBER: reason".
FSFile* library_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry);
int library_test(FSDriver* d, FSTestReport* report);

// Reads `n` bytes at `offset` of a file through its operations; false when fewer are there.
bool library_read_at(FSFile* f, int64_t offset, void* buf, size_t n);

// The record of one of the five classes: the read-only slots they share plus their own.
constexpr FSDriverClass library_class(const char* name, uint32_t capabilities,
                                      FSDriver* (*mount_path)(FSRoot*, FSDriver*, const std::string&, int,
                                                              const std::string&),
                                      FSDriver* (*mount_file)(FSFile*)) {
    FSDriverClass c{.capabilities = capabilities,
                    .name = name,
                    .extension = name,
                    .separator = '/',
                    .unix_mode = false,
                    .container_state = true};
    c.mount_path = mount_path;
    c.release = container_release;
    c.mount_file = mount_file;
    c.unmount = container_unmount;
    c.type_name = container_type_name;
    c.is_read_only = kStubOne;
    c.test = library_test;
    c.make_dir = container_read_only_fail;
    c.rename = container_rename_fail;
    c.remove = container_remove_fail;
    c.stat = container_tree_stat;
    c.info_lines = container_no_lines;
    c.set_time = container_read_only_fail;
    c.open_dir = container_tree_open_dir;
    c.volume_label = container_no_label;
    c.free_space = container_free_space;
    c.open_file = library_open_file;
    return c;
}

} // namespace tp::fs
