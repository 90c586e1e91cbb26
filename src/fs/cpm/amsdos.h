// The 128-byte AMSDOS file header that Amstrad CPC files carry in front of their data.
//
// Content detection asks amsdos_header_type to tell CPC binaries and BASIC programs from other
// files; the properties of a file show amsdos_info_lines. Both work on bytes only (no driver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tp::fs::cpm {

inline constexpr size_t kAmsdosHeaderSize = 128;

// File-type byte values of the header (other values occur and are passed through).
enum : int { kAmsdosBasic = 0, kAmsdosBasicProtected = 1, kAmsdosBinary = 2 };

// Tests the first bytes of a file. The header is valid when the 16-bit real length at byte 64 is
// not 0, the 16-bit checksum at byte 67 is not 0 and equals the sum of bytes 0..66 modulo 65536.
// Answers the file-type byte (byte 18) of a valid header, or -1 (also when fewer than 128 bytes
// are given).
int amsdos_header_type(const uint8_t* data, size_t size);

// The labels of the four info lines, '|'-separated, in the order executable, original name,
// logical size, size on disk. Callers with a translated catalogue pass their own text.
inline constexpr const char* kAmsdosInfoLabels = "Executable|Original name|Logical size|Size on disk";

// Describes a file that begins with a valid AMSDOS header, as "label:\tvalue" lines:
//   Executable:\tAmsdos (binary and unknown types) or Amsdos/Basic, Amsdos/Basic (protected);
//   Original name:\tU:NAME.EXT or NAME.EXT, only when it differs from `file_name` (without case);
//   Logical size:\t<16-bit logical length at byte 24>;
//   Size on disk:\t<file_size> (<N>K), N being file_size rounded up to 1 KiB CP/M blocks; the
//   part in parentheses is left out above 0xF9C00 bytes.
// Answers no lines when the header is not valid.
std::vector<std::string> amsdos_info_lines(const uint8_t* header, size_t size, const std::string& file_name,
                                           int64_t file_size, const std::string& labels = kAmsdosInfoLabels);

} // namespace tp::fs::cpm
