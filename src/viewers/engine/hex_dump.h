// The hex viewer's Save As: the whole file as a text of hex lines (hex_line.h), each ended with
// CR LF, exactly as the viewer shows them.
//
// The file is read from its first byte in large pieces to its end; a short read is read on
// until the piece is full or the data ends, so only the real end makes the last line short. The
// text is written under a name of its own beside the target and renamed over it only once all
// of it is on the disk: a failed read or write (a full disk) or a cancel leaves the target as it
// was and nothing else behind.
//
// Threads: the caller's (the window's, with the progress callback pumping its events; tpfs).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "viewers/engine/hex_source.h"

namespace tp::viewers {

// Called after each piece with the bytes read so far; false cancels.
using HexDumpProgress = std::function<bool(uint64_t done)>;

// Writes the dump of `source` to the local file `target`. 0, or -1 with errno: the read's or the
// write's error, ECANCELED when the progress callback cancelled.
int hex_dump(HexSource& source, const std::string& target, const HexDumpProgress& progress = {});

} // namespace tp::viewers
