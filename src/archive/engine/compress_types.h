// The compress types: the eleven archive and image formats the compress command writes, their
// options, and the rules the compress dialog and tpfs apply before anything is written (which
// type may be chosen for a selection, the target's extension, the size limits).
//
// Plain logic over the file-system layer; no window. Threads: any (no shared state).
#pragma once

#include <cstdint>
#include <string>

#include "fs/containers/entry_tree.h"
#include "fs/fs.h"

namespace tp::archive {

// The stored index of a type is its position here (the order of the dialog's format radio box).
enum CompressType : int {
    kCompressZip = 0,
    kCompressZipExe = 1, // a zip written to the temporary folder, then a self-extracting program
    kCompressIso = 2,
    kCompressIsoZip = 3, // an ISO image inside a zip
    kCompressGz = 4,
    kCompressTar = 5,
    kCompressTarGz = 6,
    kCompressBz2 = 7,
    kCompressTarBz2 = 8,
    kCompressDsk = 9,
    kCompressPlugin = 10, // any format of a packer plug-in
};
inline constexpr int kCompressTypeCount = 11;

struct CompressTypeInfo {
    const char* radio_text;         // the text of the format radio box ("zip exe")
    const char* extension;          // the target's extension ("zip.exe"); nullptr: the plug-in's own
    const char* panel;              // the option panel's resource name
    const fs::FSDriverClass* outer; // the class mounted on the target file
    const fs::FSDriverClass* inner; // the class mounted inside it (nested types), or nullptr
};
// `type` must lie in 0..kCompressTypeCount-1.
const CompressTypeInfo& compress_type_info(int type);

// The options of the compress dialog's panels, remembered between uses.
struct CompressOptions {
    std::string creator;       // ISO data preparer
    std::string comments;      // ISO text block (at most kCompressCommentsMax bytes are used)
    std::string label;         // ISO volume label (at most 16 characters)
    int filename_encoding = 0; // 0 long names (ISO 9660 and Joliet trees), 1 short names (ISO 9660 only)
    int capacity = 0;          // dsk: 0 "178K (Compatible)", 1 "716K (PARADOS/ROMDOS D1)"
    std::string password;      // zip: every entry encrypted with it when not empty (type 0 only)
    std::string zip_comments;  // the second text of the zip panels: held, not written
    int no_compression = 0;    // zip: 0 deflate at zip_level, 1 deflate level 0
    std::string plugin;        // the packer plug-in's extension (type 10)
    // Beyond the dialog's panels (tpfs sets them; the dialog leaves the defaults):
    int zip_level = 9;           // the deflate level of "maximum compression"
    bool iso_trans_tbl = false;  // a TRANS.TBL file in every folder of the ISO 9660 tree
    std::string iso_application; // the application identifier; empty: the writer's banner
};
inline constexpr size_t kCompressCommentsMax = 2048;
inline constexpr size_t kCompressLabelMax = 16;

// The format names of `tpfs pack`: the radio text with '-' for its blank ("zip-exe"), and
// "wcx:EXT" for a plug-in. Answers the type (and the plug-in's extension for type 10), or -1.
int compress_type_of_format(const std::string& format, std::string* plugin_extension);
std::string compress_format_name(int type, const std::string& plugin_extension);

// What the OK rules look at: the top-level entries of the selection.
struct CompressSelection {
    int64_t items = 0;
    bool has_folder = false;
    bool single_file() const { return items == 1 && !has_folder; }
};
// The selection facts of a listed tree's top-level chain (node 0 onwards).
CompressSelection compress_selection(const fs::FSTreeList& list);

// Whether OK may be pressed: gz and bz2 take one file, dsk takes no folder, zip exe and plug-in
// archives need a target on a local disk.
bool compress_ok_enabled(int type, const CompressSelection& selection, bool target_on_local_disk);
// The type the dialog opens with: the remembered one, unless it cannot take the selection (gz or
// bz2 with more than one file, dsk with a folder), or is out of range, which give zip.
int compress_initial_type(int remembered, const CompressSelection& selection);

// The extension of a type (the plug-in's for type 10), without the dot.
std::string compress_extension(int type, const std::string& plugin_extension);
// The target with the extension `extension`: `previous` (the extension of the type chosen
// before), or else any compress type's extension, is taken off the end of the file name first
// (compared without regard to case). Other extensions stay ("notes.txt" gives "notes.txt.gz").
// A path without a file name is answered unchanged.
std::string compress_target_name(const std::string& target, const std::string& extension,
                                 const std::string& previous = {});

// The name of the inner container of a nested type: the target's file name without its last
// extension, with the inner class's extension added when no dot is left ("backup.tar.gz" and
// "backup.tgz" both give "backup.tar").
std::string compress_inner_name(const std::string& target_file_name, const fs::FSDriverClass* inner);

// Size limits checked when OK is pressed.
inline constexpr int64_t kCompressZipFileLimit = int64_t(4) << 30; // types 0 and 1: files below 4 GiB
inline constexpr const char* kCompressZipFileLimitText = "4GB";
// The bytes of files a dsk image of the capacity choice takes at most.
int64_t compress_dsk_limit(int capacity);

// Totals of a listed tree: all files below every top-level entry, folders counted too.
fs::FSTreeStats compress_stats(const fs::FSTreeList& list);

enum class CompressLimit {
    kFits,
    kFormatCapacity, // dsk: more than compress_dsk_limit bytes ("Format can hold only %s")
    kFileTooLarge,   // zip: a file of kCompressZipFileLimit or more ("Compression engine cannot ...")
};
CompressLimit compress_check_limits(int type, const CompressOptions& options, const fs::FSTreeStats& stats);

} // namespace tp::archive
