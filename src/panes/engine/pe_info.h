// The link time and the file version of a Windows executable (portable-executable format): the
// time stamp of the COFF header and the file version of the VS_FIXEDFILEINFO record in the
// version resource. No window; the caller's thread (the file's driver chain).
#pragma once

#include <string_view>

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::panes {

// True for names whose extension marks an executable of that format (.exe, .dll, ...).
bool has_pe_extension(std::string_view name);

// Reads the header of an open file. False when it is not a portable executable; a file without a
// version resource answers true with an empty version. Reads are bounded (the file may be hostile).
bool read_pe_info(fs::FSFile* file, int64_t* link_time, std::string* version);

// A Windows program, as the viewers' hex mark means it: a portable executable of the GUI
// subsystem, or a 16-bit (NE) executable for Windows; console and MS-DOS programs are not. Reads
// at most two small headers.
bool is_windows_program(fs::FSFile* file);

} // namespace tp::panes
