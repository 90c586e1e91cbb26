// What kind of program a file is, as the launcher needs to know it: an ELF file the user may
// execute is a program started directly; an executable script (it begins with "#!") is a console
// program run in a terminal; everything else (documents, folders, missing files, files with the
// executable bit but neither form, as every file on a FAT volume has) is opened with the desktop's
// application for its type.
#pragma once

#include <string>

namespace tp::platform {

enum class ProgramKind { NotExecutable, Console, Program };

// Follows symbolic links; "may execute" is access(X_OK) for this process.
ProgramKind program_kind(const std::string& path);

} // namespace tp::platform
