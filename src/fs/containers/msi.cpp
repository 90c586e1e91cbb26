// "msi": the streams of Windows Installer databases, read by libmsi in the helper
// (msi_reader.cpp).
//
// Only compound files whose root storage has the class of an installer database, patch or
// transform go to libmsi (it reports every other compound file as a critical error); that class
// is read here, from the file's header and its root directory entry.
#include <cstring>

#include "fs/classes.h"
#include "fs/containers/compound_file.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

bool installer_class(FSFile* file) {
    static const unsigned char kClasses[][16] = {
        {0x84, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1084-...}: database
        {0x86, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1086-...}: patch
        {0x82, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1082-...}: transform
    };
    uint8_t id[16];
    if (!compound_file_header(file, &id)) return false;
    for (const auto& c : kClasses)
        if (std::memcmp(id, c, sizeof id) == 0) return true;
    return false;
}

const LibraryKind kMsi = {"msi", "libmsi", false, installer_class, nullptr};

FSDriver* msi_mount_file(FSFile* file) {
    return library_mount(&kMsiClass, &kMsi, file);
}

FSDriver* msi_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, msi_mount_file, nullptr);
}

} // namespace

const FSDriverClass kMsiClass =
    library_class("msi", kCapContainer | kCapFolders, msi_mount_path, msi_mount_file);

namespace {
constexpr FSSignature kMsiSignatures[] = {kCompoundFileSignature};
constexpr FSType kMsiTypes[] = {kTypeMsi};
} // namespace

const FSFormat kMsiFormat = {
    .cls = &kMsiClass,
    .setting_key = "msi",
    .enabled_by_default = true,
    .signatures = kMsiSignatures,
    // every compound file carries the signature: an installer database is one that msi opens
    .check = FSSignatureCheck::kMount,
    .types = kMsiTypes,
};

} // namespace tp::fs
