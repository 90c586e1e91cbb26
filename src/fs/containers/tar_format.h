// The tar format: 512-byte header records, the GNU and pax extensions that carry long names and
// big sizes, and the header layout this program writes. Bytes only: the tar driver does the I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tp::fs::tar {

inline constexpr size_t kBlock = 512;

// What one header record says. Numbers come from octal fields or from the GNU base-256 form.
struct Header {
    std::string name;      // the name field, with the ustar prefix in front when there is one
    std::string link_name; // the link-name field
    int64_t size = 0;      // bytes of data that follow in ceil(size / 512) records
    int64_t mtime = 0;
    uint32_t mode = 0; // permission bits (the mode field's low 12 bits)
    char type = '0';   // the type flag ('\0' read as '0')
};

// The check a file must pass to be taken as tar: a well-formed header record. Offset 99 (end of
// the name field) is 0 unless the record has the ustar magic (a ustar name may fill the field),
// the size field begins with a digit, a space or a base-256 marker, and the stored checksum equals
// the sum of the bytes as unsigned or as signed values with the checksum field taken as spaces.
bool header_valid(const unsigned char* block);
// The checksum part of that check alone: what every later header of an archive must pass.
bool checksum_ok(const unsigned char* block);
// True for a record of zero bytes only (the end-of-archive records).
bool block_is_zero(const unsigned char* block);
// The size field holds a size (octal, base-256, or empty for 0): without it the place of every
// later header is unknown.
bool size_valid(const unsigned char* block);

// Decodes a record that passed header_valid.
Header parse_header(const unsigned char* block);

// A numeric field: octal digits (leading spaces allowed, ended by NUL or space) or the GNU
// base-256 form (first byte 0x80 positive, 0xFF negative). -1 when the field holds neither.
int64_t parse_number(const unsigned char* field, size_t width);

// Applies the records of a pax extended header ("%d key=value\n") to `h`: path, linkpath, size
// and mtime (whole seconds). Unknown keys and malformed records are passed over.
void apply_pax(const std::string& data, Header* h);

// The entry kinds a type flag stands for.
bool type_is_file(char type);   // '0', '\0', '7' (contiguous)
bool type_is_folder(char type); // '5', 'D' (GNU dump folder)

// The records the writer makes for one member: the header, preceded by a GNU long-name header
// and its data records when the name does not fit the 100-byte field. The size and time go in as
// octal when they fit the field and in base-256 otherwise, so no member is cut. The layout: name,
// mode ("%07o", type bits cleared), owner and group 0, size, time, checksum ("%06o\0 "), type '5'
// for a folder, '2' for a symbolic link (size 0, `link` in the link-name field, preceded by a GNU
// long-link record when it does not fit) and '0' otherwise; every other field zero. Folder names
// end in '/'.
std::string write_header(const std::string& name, uint32_t unix_mode, int64_t size, int64_t mtime,
                         const std::string& link = {});

// Bytes of zero padding that end a member of `size` bytes on a record boundary.
inline size_t padding(int64_t size) {
    return static_cast<size_t>((kBlock - static_cast<uint64_t>(size) % kBlock) % kBlock);
}

} // namespace tp::fs::tar
