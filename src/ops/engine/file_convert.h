// The file tools that write a new file beside a selected one: a backup copy, a C array, Base64
// text and the bytes back from Base64 text. The new file's name is the source's whole name with
// a further extension (a.txt -> a.txt.bak, a.txt.c, a.txt.base64; a.base64 -> a.base64.bin); an
// existing file of that name is replaced. It gets the source's last-write time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::ops {

enum class Conversion { Backup, CArray, ToBase64, FromBase64 };

// ".bak", ".c", ".base64" or ".bin".
const char* conversion_extension(Conversion kind);

// The array name of a C array: the whole file name with '.', '-', '+' and '&' made '_'.
std::string c_array_name(const std::string& file_name);

// Writes the C array text of a byte stream in pieces (see bin2c_* below for the format):
//   static const unsigned char NAME[] = {
//   0x61, 0x62, ... 16 values to a line, each but the very last followed by ", "
//   };
class CArrayWriter {
  public:
    explicit CArrayWriter(const std::string& array_name) : name_(array_name) {}
    void begin(std::string* out) const;
    void add(const void* data, size_t n, std::string* out);
    void finish(std::string* out) const;

  private:
    std::string name_;
    uint64_t count_ = 0;
};

// Converts `path` (a file inside `d`) into the new file beside it, reading in pieces of
// `buffer_size` bytes. `new_path`, when given, receives the new file's path. Answers 0, or -1
// with errno set and no new file left behind (a Base64 text too short to decode fails with
// EINVAL).
int convert_file(fs::FSDriver* d, const std::string& path, Conversion kind, size_t buffer_size,
                 std::string* new_path = nullptr);

} // namespace tp::ops
