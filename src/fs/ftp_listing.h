// Lines of an FTP server's folder listing turned into entries. A LIST reply has no standard form:
// each line is tried against a table of the forms servers use (EPLF "+" facts, unix long listing,
// VMS, MS-DOS/IIS); an MLSD reply has the machine form of RFC 3659.
//
// Lines are taken whole (no cut at any width); a name longer than 255 bytes, like any line that
// fits no form, yields no entry. The names are the server's bytes, unchecked: the driver decides
// which names it can show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp::fs {

struct FtpListEntry {
    std::string name;
    bool folder = false;
    bool link = false;       // a symbolic link (unix listings, MLSD's OS.unix=symlink)
    std::string link_target; // the text after " -> ", when the listing gives it
    int64_t size = 0;        // files only
    int64_t mtime = 0;       // seconds since 1970 (0: not given)
    uint32_t mode = 0;       // permission bits when the listing gives them (0: not given)
    uint32_t type = 0;       // the unix file type bits (0x4000 folder, 0x8000 file, 0xA000 link, ...)
};

inline constexpr size_t kFtpNameMax = 255;

// One line of a LIST reply, without its line end. `now` is the current time: a unix listing gives
// a time of day without a year for recent files, and the year is chosen so that the date lies
// less than 350 days before `now` or after it. Unix, VMS and MS-DOS dates are local time.
// Answers false for a line that is no entry (a "total" line, a header, garbage).
bool parse_list_line(std::string_view line, int64_t now, FtpListEntry* out);

// One line of an MLSD reply ("fact=value;...; name"). The facts read are type (file, dir, and
// OS.unix=symlink / slink), size, modify (UTC) and UNIX.mode. Entries of type cdir and pdir (the
// folder itself and its parent) answer false, like lines without facts.
bool parse_mlsd_line(std::string_view line, FtpListEntry* out);

} // namespace tp::fs
