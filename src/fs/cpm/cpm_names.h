// CP/M file names: the eleven name bytes of a directory entry and the texts the file system shows.
//
// A directory name is 8 base and 3 extension bytes, space-padded; the top bit of each byte is an
// attribute (byte 9: read-only, byte 10: system), the low 7 bits the character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tp::fs::cpm {

using CpmName = std::array<uint8_t, 11>;

inline constexpr uint8_t kAttrBit = 0x80;
inline constexpr int kReadOnlyByte = 8; // index in the eleven name bytes (entry offset 9)
inline constexpr int kSystemByte = 9;   // entry offset 10

// True for the characters that cannot stand in a shown name and become '_' when a directory is
// read: control characters and \ / ? * _ " (compared on the low 7 bits).
bool is_unsafe_name_char(uint8_t c);

// Replaces every unsafe character of the eleven bytes by '_', keeping the attribute bits.
void repair_name(uint8_t* name11);

// The shown name: base, a dot and the extension in 7-bit characters, trailing spaces and dots
// removed ("GAME.BAS", "README"). An entry of spaces only shows as "_" so that it can be named.
std::string display_name(const uint8_t* name11);

// True when two entry names are equal on the low 7 bits.
bool same_name(const uint8_t* a, const uint8_t* b);

// Converts the name a user gives (without user prefix) into the CP/M form: letters upper-cased;
// space, \, /, _, the other unsafe characters and every character outside ASCII become '-'; at
// most 8 characters before the first dot and 3 after it; further dots and a final dot dropped.
// "my file.basic" gives "MY-FILE.BAS". Empty when nothing is left of base and extension.
std::string convert_name(std::string_view text);

// The eleven directory bytes of a converted name (no attribute bits).
CpmName name_bytes(const std::string& converted);

// True when a shown name would trouble other systems: it contains '_', or it is a DOS device
// name "COMn" or "LPTn" (any case) alone or before a dot.
bool is_incompatible_name(const std::string& name);

} // namespace tp::fs::cpm
