// "cab": Microsoft cabinet files, read by libmspack in the helper (cab_reader.cpp). Members are
// extracted into scratch files under the temporary subfolder "cab" and read from there. A member
// that continues in another cabinet of a set cannot be extracted (only the one cabinet is opened).
#include <cstring>

#include "fs/classes.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

// The signature, and at least one folder and one file (libmspack refuses a cabinet without).
bool cabinet_header(FSFile* file) {
    unsigned char h[36];
    return library_read_at(file, 0, h, sizeof h) && std::memcmp(h, "MSCF", 4) == 0 &&
           (h[26] | h[27] << 8) != 0 && (h[28] | h[29] << 8) != 0;
}

const LibraryKind kCab = {"cab", "libmspack", true, cabinet_header, nullptr};

FSDriver* cab_mount_file(FSFile* file) {
    return library_mount(&kCabClass, &kCab, file);
}

FSDriver* cab_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, cab_mount_file, nullptr);
}

} // namespace

const FSDriverClass kCabClass =
    library_class("cab", kCapContainer | kCapStreamWriter | kCapFolders, cab_mount_path, cab_mount_file);

namespace {
constexpr FSSignature kCabSignatures[] = {{0, "MSCF"}};
constexpr FSType kCabTypes[] = {kTypeCab};
} // namespace

const FSFormat kCabFormat = {
    .cls = &kCabClass,
    .setting_key = "cab",
    .enabled_by_default = true,
    .signatures = kCabSignatures,
    .types = kCabTypes,
};

} // namespace tp::fs
