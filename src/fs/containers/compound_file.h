// The header of an OLE compound file, as far as the msi and winss classes check it in this
// process before the file goes to a library (library_container.h).
#pragma once

#include <cstdint>

#include "fs/fs.h"

namespace tp::fs {

// The magic bytes every compound file begins with.
inline constexpr FSSignature kCompoundFileSignature{0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"};

// True when the file begins with a compound-file header whose fixed fields hold values a reader
// can work with (signature, byte order, sector sizes, a directory inside the file). When `root_class`
// is given, it receives the class identifier of the root storage (false when the root directory
// entry cannot be read or is no root storage).
bool compound_file_header(FSFile* file, uint8_t (*root_class)[16]);

} // namespace tp::fs
