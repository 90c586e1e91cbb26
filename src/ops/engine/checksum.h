// CRC32 and MD5 of files, read in 1 MiB chunks, and the lines of the checksum list.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::ops {

enum class ChecksumKind { Crc32, Md5 };

// "CRC32" or "MD5": the title of the result and the word of the question.
const char* checksum_name(ChecksumKind kind);

inline constexpr size_t kChecksumChunk = 1024 * 1024;

// Reads the file from its start to its end and computes its checksum as lower-case hex digits
// (CRC32: the zlib/ZIP checksum, 8 digits; MD5: 32 digits). `progress`, when given, gets the bytes
// read so far after each chunk and answers false to stop (errno ECANCELED). Answers 0, or -1 with
// errno set.
int checksum_file(fs::FSFile* file, ChecksumKind kind, std::string* hex,
                  bool (*progress)(int64_t done, void* user) = nullptr, void* user = nullptr);

// The line of one file in the list: "NAME: CHECKSUM\r\n".
std::string checksum_line(const std::string& name, const std::string& hex);

} // namespace tp::ops
