// The "iso" driver class: ISO 9660 images as folders, and new images written by `pack`.
//
// Mounting an existing image (mount_file, or mount_path with kOpenExisting) reads its geometry and
// sessions at once and builds the folder tree on the first stat, folder read, open, information
// request or count. The driver is read-only; files read block by block from the image.
//
// mount_path without kOpenExisting creates the target file (mode kOpenNew in the parent) and gives
// a driver whose only use is `pack`: it writes the whole image from a listed tree in one pass. The
// image's options travel in mount_path's argument text, made by iso_pack_argument. A failed or
// cancelled pack leaves the target empty; the caller removes it.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::fs {

// The process-wide "Unicode tree" switch: images mounted afterwards show their Joliet tree when
// they have one (on by default), else their ISO 9660 tree.
void iso_set_prefer_joliet(bool prefer);
bool iso_prefer_joliet();

// Options of an image written by pack.
struct IsoPackSettings {
    std::string label;       // volume label (at most 16 characters are kept in the Joliet tree)
    std::string preparer;    // data preparer ("creator")
    std::string application; // empty: the writer's own banner
    std::string text;        // the text block after the descriptors (8-bit, at most 2048 bytes)
    bool iso_only = false;   // "short file names": an ISO 9660 tree only, no Joliet tree
    bool trans_tbl = false;  // TRANS.TBL in every nonempty folder of the ISO 9660 tree
};

// The argument text of mount_path that carries the settings, and its reading (false with errno
// EINVAL for a text that is not such an argument; an empty text gives the defaults).
std::string iso_pack_argument(const IsoPackSettings& settings);
bool iso_parse_pack_argument(const std::string& argument, IsoPackSettings* settings);

} // namespace tp::fs
