// A file object over bytes held in memory, for tests of format code that needs no driver.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::fs::test {

// A readable and writable file object over a copy of `bytes` (no driver). Close it with file_close
// or with its own close operation; `contents` gives the bytes written so far.
FSFile* string_file(std::string bytes);
const std::string& string_file_contents(FSFile* f);

} // namespace tp::fs::test
