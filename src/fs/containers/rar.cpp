// "rar": RAR 4 and RAR 5 archives, read by libarchive in the helper (rar_reader.cpp). Members
// are streamed from the helper; a symbolic link's data is its target text, given with the listing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fs/classes.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

// A RAR marker (RAR 4 and RAR 5 begin alike) within the first 128 KiB, where the header walk and
// libarchive look for a self-extracting archive's.
bool rar_marker(FSFile* file) {
    static const char kMarker[] = "Rar!\x1A\x07";
    std::vector<char> head(128 * 1024);
    if (file->ops->seek(file, 0, kSeekSet) != 0) return false;
    size_t got = 0;
    for (int64_t r;
         got < head.size() && (r = file->ops->read(file, head.data() + got, head.size() - got)) > 0;)
        got += static_cast<size_t>(r);
    return std::search(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got), kMarker,
                       kMarker + std::strlen(kMarker)) != head.begin() + static_cast<std::ptrdiff_t>(got);
}

const LibraryKind kRar = {"rar", "libarchive", false, rar_marker, nullptr};

FSDriver* rar_mount_file(FSFile* file) {
    return library_mount(&kRarClass, &kRar, file);
}

FSDriver* rar_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, rar_mount_file, nullptr);
}

} // namespace

const FSDriverClass kRarClass =
    library_class("rar", kCapContainer | kCapStreamWriter | kCapFolders, rar_mount_path, rar_mount_file);

namespace {
constexpr FSSignature kRarSignatures[] = {{0, "Rar!"}};
constexpr FSType kRarTypes[] = {kTypeRar, kTypeRarTrial};
} // namespace

const FSFormat kRarFormat = {
    .cls = &kRarClass,
    .setting_key = "rar",
    .enabled_by_default = true,
    .signatures = kRarSignatures,
    .probe = FSProbe::kLate, // an archive behind something else, such as a self-extracting program
    .late_rank = 2,
    .types = kRarTypes,
    .late_type = kTypeRarTrial,
};

} // namespace tp::fs
