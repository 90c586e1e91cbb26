// Content detection: which files open as folders, and which recognised kinds are not containers.
#pragma once

#include <cstddef>

#include "fs/fs.h"

namespace tp::fs {

// The container type code of an open file (FSType: -1, 0 to 20, or a registered format's code).
// The formats registered in `reg` are walked in list order at each step (see FSFormat in
// fs/fs.h): the kFirst trial mounts; the signatures (short offset-0 ones, then the others) and
// the check a matching one needs; with no signature, the kUnsigned trial mounts; then, unless a
// kMountOnly signature failed, the non-container kinds AMSDOS and ROM and the kLate trial mounts
// by rank; last the message catalogue and the program. Classes not in `reg` are neither tested
// by signature nor trial-mounted. The file is read through its own operations; its position
// is set to 0 before the work and again at the end. Every trial mount is undone at once.
// Threads: uses the file's driver chain; call from the thread that owns it.
FSType detect(FSFile* file, const FSRegistry& reg);

// The type code whose signature the file's bytes carry (the fixed-offset magic numbers alone, no
// trial mount), kTypeUnknown when none: a file that carries one but does not open is a damaged
// container rather than no container. Position handling as detect.
FSType signature_type(FSFile* file, const FSRegistry& reg);

// The class whose format lists a container type code (kClassZip for 0 and 1, ...), or kClassNone
// for codes that are not containers (-1, 16 to 20).
int class_of_type(int type);

// True for the first 16384 bytes of a ROM image based at 0xC000 (code 18).
bool is_rom_header(const unsigned char* data, size_t size);

} // namespace tp::fs
