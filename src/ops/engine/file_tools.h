// The small file tools of a pane: new folder (nested), change of name case, file length and the
// zero-filled file. They work through the driver of the pane's location, so inside archives and
// images as far as the driver allows. Results: 0, or -1 with errno set, as in the layer.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::ops {

// Makes the folder `relative` (one name, or a nested path "a/b/c") inside `folder`, with the
// missing levels made one by one; levels that exist as folders are passed through. `time` as
// make_dir takes it. `first` receives the first component (the name to focus). A path whose
// every level exists fails with EEXIST.
int make_folder_path(fs::FSDriver* d, const std::string& folder, const std::string& relative, int64_t time,
                     std::string* first = nullptr);

// The name in lower or upper case (UTF-8 names by their letters, other names byte by byte in
// ASCII).
std::string name_in_case(const std::string& name, bool upper);

// Renames `name` in `folder` to its lower or upper case form. Answers 1 when the name is already
// in that case (nothing done), 0 when renamed, -1 on failure. On a volume that ignores case the
// rename goes through a temporary name.
int change_name_case(fs::FSDriver* d, const std::string& folder, const std::string& name, bool upper);

// Sets a file's length: shorter truncates, longer appends zero bytes.
int set_file_length(fs::FSDriver* d, const std::string& path, int64_t length);

// Makes a new file of `size` zero bytes (an existing file of that name is replaced).
int make_zero_file(fs::FSDriver* d, const std::string& path, int64_t size);

// The units of the length boxes, by their index: bytes, KiB, MiB, GiB.
inline constexpr int kLengthUnits = 4;
// Reads a length from the text of a number box and the unit index. Answers false for text that is
// not a whole number of 0 or more, or a length that does not fit.
bool parse_length(const std::string& text, int unit, int64_t* length);

} // namespace tp::ops
