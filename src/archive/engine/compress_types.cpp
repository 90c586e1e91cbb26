/*
 * Answers the compress dialog's and tpfs's rule questions from one read-only table, kTypes,
 * indexed by type. compress_selection and compress_stats reduce a listed tree to the facts that
 * compress_ok_enabled, compress_initial_type and compress_check_limits test. compress_target_name
 * and compress_inner_name derive the archive's file names from the target. Nothing is kept between
 * calls.
 */
#include "archive/engine/compress_types.h"

#include <algorithm>
#include <cctype>

#include "fs/classes.h"
#include "fs/path_rules.h"

namespace tp::archive {

namespace {

using namespace tp::fs;

// Rows must stay in CompressType order. The plug-in row's null extension is never read, because
// compress_extension and compress_format_name handle type 10 before looking at the table.
const CompressTypeInfo kTypes[kCompressTypeCount] = {
    {"zip", "zip", "panel_compress_zip", &kZipClass, nullptr},
    {"zip exe", "zip.exe", "panel_compress_zipexe", &kZipClass, nullptr},
    {"iso", "iso", "panel_compress_iso", &kIsoClass, nullptr},
    {"iso.zip", "iso.zip", "panel_compress_isozip", &kZipClass, &kIsoClass},
    {"gz", "gz", "panel_compress_gzip", &kGzipClass, nullptr},
    {"tar", "tar", "panel_compress_tar", &kTarClass, nullptr},
    {"tar.gz", "tar.gz", "panel_compress_tgz", &kGzipClass, &kTarClass},
    {"bz2", "bz2", "panel_compress_bzip", &kBzipClass, nullptr},
    {"tar.bz2", "tar.bz2", "panel_compress_tbz", &kBzipClass, &kTarClass},
    {"dsk", "dsk", "panel_compress_dsk", &kDskClass, nullptr},
    {"plugin", nullptr, "panel_compress_wcx", &kWcxClass, nullptr},
};

// Extensions the target may carry from an earlier choice, longest first so that "tar.gz" goes
// before "gz" would.
const char* const kKnownExtensions[] = {"tar.bz2", "zip.exe", "iso.zip", "tar.gz", "tbz2", "zip",
                                        "iso",     "tgz",     "tar",     "bz2",    "dsk",  "gz"};

const char kPluginPrefix[] = "wcx:";

// The comparison ignores case. It needs a dot before `ext` and at least one character before that
// dot, so "gz" or ".gz" alone is not cut, and an empty `ext` never matches.
bool ends_with_extension(const std::string& name, const std::string& ext) {
    if (ext.empty() || name.size() <= ext.size() + 1) return false;
    const size_t at = name.size() - ext.size();
    if (name[at - 1] != '.') return false;
    return std::equal(ext.begin(), ext.end(), name.begin() + long(at), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

// There is no range check, so `type` must index the table.
const CompressTypeInfo& compress_type_info(int type) {
    return kTypes[type];
}

// Example: "wcx:rar" answers kCompressPlugin with "rar" stored, "wcx:" alone answers -1, and
// "zip-exe" answers the zip exe row. Matching is case-sensitive, and the plug-in row's "plugin"
// text is never taken as a format.
int compress_type_of_format(const std::string& format, std::string* plugin_extension) {
    if (format.rfind(kPluginPrefix, 0) == 0) {
        if (format.size() == sizeof kPluginPrefix - 1) return -1;
        if (plugin_extension) *plugin_extension = format.substr(sizeof kPluginPrefix - 1);
        return kCompressPlugin;
    }
    for (int type = 0; type < kCompressTypeCount; ++type) {
        if (type == kCompressPlugin) continue;
        std::string name = kTypes[type].radio_text;
        std::replace(name.begin(), name.end(), ' ', '-');
        if (name == format) return type;
    }
    return -1;
}

std::string compress_format_name(int type, const std::string& plugin_extension) {
    if (type == kCompressPlugin) return kPluginPrefix + plugin_extension;
    std::string name = kTypes[type].radio_text;
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

CompressSelection compress_selection(const FSTreeList& list) {
    CompressSelection s;
    // Only the top-level chain is counted, following next_sibling from node 0 until a negative
    // index. An empty list gives zero items and no folder.
    for (int32_t i = list.empty() ? -1 : 0; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
        ++s.items;
        if (list[static_cast<size_t>(i)].entry.opens_as_folder()) s.has_folder = true;
    }
    return s;
}

bool compress_ok_enabled(int type, const CompressSelection& selection, bool target_on_local_disk) {
    switch (type) {
    case kCompressZipExe:
    case kCompressPlugin:
        return target_on_local_disk;
    case kCompressGz:
    case kCompressBz2:
        return selection.single_file();
    case kCompressDsk:
        return !selection.has_folder;
    default:
        return type >= 0 && type < kCompressTypeCount;
    }
}

int compress_initial_type(int remembered, const CompressSelection& selection) {
    if (remembered < 0 || remembered >= kCompressTypeCount) return kCompressZip;
    if ((remembered == kCompressGz || remembered == kCompressBz2) && !selection.single_file())
        return kCompressZip;
    if (remembered == kCompressDsk && selection.has_folder) return kCompressZip;
    return remembered;
}

std::string compress_extension(int type, const std::string& plugin_extension) {
    return type == kCompressPlugin ? plugin_extension : std::string(kTypes[type].extension);
}

// Example: "/tmp/backup.tar.gz" with extension "zip" and no previous. "tar.gz" is the first known
// match, so seven characters are cut, giving "/tmp/backup.zip". An empty `extension` leaves the
// name with no extension at all.
std::string compress_target_name(const std::string& target, const std::string& extension,
                                 const std::string& previous) {
    const size_t slash = target.rfind('/');
    const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    if (name_at >= target.size()) return target;
    std::string name = target.substr(name_at);
    size_t cut = 0;
    if (ends_with_extension(name, previous)) {
        cut = previous.size() + 1;
    } else {
        for (const char* ext : kKnownExtensions)
            if (ends_with_extension(name, ext)) {
                cut = std::string(ext).size() + 1;
                break;
            }
    }
    name.resize(name.size() - cut);
    if (!extension.empty()) name += "." + extension;
    return target.substr(0, name_at) + name;
}

// When split_path's base still holds a dot, as "backup.tar" does, nothing is added. A null inner
// class, or one without an extension, leaves the base bare.
std::string compress_inner_name(const std::string& target_file_name, const FSDriverClass* inner) {
    const PathParts parts = split_path(target_file_name);
    std::string name = parts.base;
    if (name.find('.') == std::string::npos && inner && inner->extension)
        name += std::string(".") + inner->extension;
    return name;
}

// Capacity 1 gives the larger limit; every other value, 0 included, gives the smaller.
int64_t compress_dsk_limit(int capacity) {
    return capacity == 1 ? 0xB3000 : 0x2C400;
}

// Every node is visited, not only the top-level chain. Whatever is not a directory counts as a
// file with its size.
FSTreeStats compress_stats(const FSTreeList& list) {
    FSTreeStats s;
    for (const FSTreeNode& n : list) {
        if (n.entry.is_directory()) {
            ++s.folders;
        } else {
            ++s.files;
            s.total_size += n.entry.size;
            s.largest_file = std::max(s.largest_file, n.entry.size);
        }
    }
    return s;
}

// A dsk total equal to the limit still fits, but a zip file of exactly kCompressZipFileLimit bytes
// does not. Only types 0 and 1 get the file check, so iso.zip is not tested.
CompressLimit compress_check_limits(int type, const CompressOptions& options, const FSTreeStats& stats) {
    if (type == kCompressDsk && stats.total_size > compress_dsk_limit(options.capacity))
        return CompressLimit::kFormatCapacity;
    if ((type == kCompressZip || type == kCompressZipExe) && stats.largest_file >= kCompressZipFileLimit)
        return CompressLimit::kFileTooLarge;
    return CompressLimit::kFits;
}

} // namespace tp::archive
