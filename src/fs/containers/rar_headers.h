// The file headers of a RAR archive (RAR 4 and RAR 5) as far as the rar class needs them beyond
// what libarchive tells: the host system a member was stored on and its stored attributes (the
// Windows attribute bits, or the Unix mode). libarchive reads names, sizes, times and data; it
// turns Windows attributes into a made-up mode and reads the Mac OS and BeOS hosts of RAR 4 as
// Unix, so the raw fields are read here.
//
// The walk goes from block to block through the archive's header chain, reading only headers and
// passing over the data. A self-extracting archive is found by its marker within the first
// 128 KiB. The walk stops at the end-of-archive header, at headers it cannot read (encrypted
// headers, damage, the end of the file) and after kRarMaxHeaders file headers; what it found
// until then is kept.
//
// The bytes are untrusted: every field is bounds-checked against what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tp::fs {

enum class RarHost {
    Windows, // RAR 4 hosts 0 (MS-DOS), 1 (OS/2), 2 (Win32); RAR 5 host 0 (Windows)
    Unix,    // RAR 4 host 3; RAR 5 host 1
    Other,   // anything else: the rar class ends its listing at such a member
};

struct RarFileHeader {
    int64_t offset = 0; // where the file header's block begins in the archive file
    RarHost host = RarHost::Other;
    uint32_t host_value = 0; // the stored host number
    uint32_t attributes = 0; // Windows attribute bits or Unix mode, as stored
    bool rar5 = false;
    bool unicode_name = false; // RAR 4: the name has the archive's Unicode form (RAR 5: always UTF-8)
};

inline constexpr size_t kRarMaxHeaders = 1u << 22;

// Reads up to n bytes at a position of the archive file; answers the count read.
using RarReadAt = std::function<size_t(int64_t pos, void* buf, size_t n)>;

// The file headers of the archive in archive order (service headers are not file headers).
std::vector<RarFileHeader> rar_scan_headers(const RarReadAt& read_at);

} // namespace tp::fs
