// Where the hex viewer's bytes come from: reads at an offset of a file of a known length. The
// window, `tpfs hex`, the dump and the quick view read through it, so that a file inside an
// archive or on a remote site is read the same way as a local one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fs/fs.h"

namespace tp::viewers {

class HexSource {
  public:
    virtual ~HexSource() = default;
    // Up to `n` bytes at `offset`: the count (short or 0 only at the end of the data), or -1 on
    // a read error (errno set).
    virtual int64_t read_at(uint64_t offset, void* buf, size_t n) = 0;
    // The length when the source was opened, or -1 (errno set) when it cannot be had.
    virtual int64_t length() = 0;
};

// A source over an open file of the file-system layer. With `owned` the file is closed with the
// source; otherwise the caller keeps it open for as long as the source lives. Reads that follow
// one another need no seek (a member of a compressed archive seeks by reading). A file that is
// shorter than it was (cut while shown) answers short reads, never more than is there.
std::unique_ptr<HexSource> file_hex_source(fs::FSFile* file, bool owned);

} // namespace tp::viewers
