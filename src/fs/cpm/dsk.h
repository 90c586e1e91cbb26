// The "dsk" driver class (kDskClass in fs/classes.h): a CP/M disk image as a folder.
//
// Mounting reads the whole image through the container file's stream record; every change stays
// in memory until the container is finished (its last release, or container_finish of
// fs/containers/container.h) or dsk_save is called, when the image is written back as an
// EXTENDED image. Folders are user numbers ("3/GAME.BAS"); see docs/cpm.md.
//
// mount_path with kOpenExisting opens an image read-only; without it, it creates a blank image
// whose argument chooses the format: "1" ROMDOS D1, "2" Data with 42 tracks, "3" System,
// anything else Data with 40 tracks (cpm::DskBlank). mount_file opens an image for reading and
// writing, unless the container file or the file system holding it is read-only.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::fs {

// Before an image that came from a file is written back changed, the root's save_image callback
// (FSCallbacks in fs/fs.h) is asked with the image's full path: non-zero saves, 0 discards the
// session's changes. Without the callback changes are saved.

// Writes a changed or newly created image back to its container file now (without asking). Answers 0, or -1
// with errno set; the container file is left as it was on failure.
int dsk_save(FSDriver* driver);

} // namespace tp::fs
