// The hex viewer's text line: one line per 16 bytes of a file, as the viewer paints it, the quick
// view previews it, `tpfs hex` prints it and the dump writes it.
//
//   00000010  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGH IJKLMNOP
//
// The offset in upper-case hexadecimal, at least eight digits (more from 4 GiB on: "100000000"),
// two blanks, eight byte groups of two digits and a blank, one extra blank, eight more groups, one
// blank, eight characters, one blank, eight characters: 77 characters for a full line below 4 GiB.
// A short last line keeps the hexadecimal columns aligned (three blanks per missing byte) and has a
// shorter character column. A byte below 0x20 or from 0x80 on shows as "."; 0x7F stays. The line
// is plain ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tp::viewers {

inline constexpr size_t kHexBytesPerLine = 16;
// Columns of a line below 4 GiB: bytes per line x 4 + 13.
inline constexpr size_t kHexLineColumns = kHexBytesPerLine * 4 + 13;
// The longest line there is (sixteen offset digits).
inline constexpr size_t kHexLineMax = kHexLineColumns + 8;
// The most characters the Go to question takes: a 64-bit offset.
inline constexpr size_t kHexAddressMaxLength = 16;

// Writes the line of the `n` bytes (at most 16; more are ignored) found at `offset` into `out`,
// which has room for kHexLineMax characters, and answers its length. Nothing (0) for n == 0:
// a line with nothing read is empty.
size_t format_hex_line(uint64_t offset, const unsigned char* bytes, size_t n, char* out);
std::string hex_line(uint64_t offset, const unsigned char* bytes, size_t n);

// Lines of a file of `length` bytes: one per 16 bytes and one for a remainder.
uint64_t hex_line_count(uint64_t length);
// The width in columns of the longest line of a file of `length` bytes (77, or more when
// offsets from 4 GiB on need more digits).
size_t hex_columns(uint64_t length);

// The Go to question's default: the offset as "%08X".
std::string hex_address_text(uint64_t offset);
// The Go to answer: blanks around it allowed, an optional "0x", then 1 to 16 hexadecimal digits
// and nothing else. False for anything else ("zz", "12zz", "", a value past 64 bits).
bool parse_hex_address(std::string_view text, uint64_t* out);

} // namespace tp::viewers
