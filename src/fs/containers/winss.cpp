// "winss": OLE compound files (structured storage), read by libgsf in the helper
// (winss_reader.cpp). Storages are folders, streams files.
#include "fs/classes.h"
#include "fs/containers/compound_file.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

// Answers whether the container file begins with a compound-file header; kWinss carries this check
// to library_mount.
bool compound_file(FSFile* file) {
    return compound_file_header(file, nullptr);
}

const LibraryKind kWinss = {"winss", "libgsf", false, compound_file, nullptr};

// Mounts an already opened container file; winss_mount_path passes this in for opening existing
// archives.
FSDriver* winss_mount_file(FSFile* file) {
    return library_mount(&kWinssClass, &kWinss, file);
}

// Passes nullptr where zip_mount_path passes zip_create, so no create function is given for this
// class.
FSDriver* winss_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                           const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, winss_mount_file, nullptr);
}

} // namespace

// kCapFolders matches the layout here: storages list as folders, streams as files.
const FSDriverClass kWinssClass =
    library_class("winss", kCapContainer | kCapFolders, winss_mount_path, winss_mount_file);

namespace {
constexpr FSSignature kWinssSignatures[] = {kCompoundFileSignature};
constexpr FSType kWinssTypes[] = {kTypeCompound};
} // namespace

// Disabled by default, so the "winss" setting must enable it; recognized by the compound-file
// signature.
const FSFormat kWinssFormat = {
    .cls = &kWinssClass,
    .setting_key = "winss",
    .enabled_by_default = false,
    .signatures = kWinssSignatures,
    .types = kWinssTypes,
};

} // namespace tp::fs
