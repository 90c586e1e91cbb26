// The lines of a file as the hex viewer shows them, read only when asked for.
//
// Bytes come from a small cache of aligned blocks: the rows of a page share one read instead of
// one seek and read each, scrolling by a line reads nothing new, and only the blocks that hold
// lines asked for are ever read (the last page of a 4 GiB file costs a block or two). A block that
// could not be read is not kept, so a later paint tries again.
//
// Threads: one at a time (the window's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewers/engine/hex_source.h"

namespace tp::viewers {

class HexLines {
  public:
    // Asks the source for its length once; a source that cannot tell has no lines (error() says
    // why).
    explicit HexLines(std::unique_ptr<HexSource> source);

    uint64_t length() const { return length_; }
    uint64_t line_count() const { return lines_; }
    // The width of the longest line (77 below 4 GiB).
    size_t columns() const { return columns_; }

    // The text of line `index` (hex_line.h): empty past the end of the data (a file cut short
    // while shown) and when its bytes could not be read. False only for a read error.
    bool line(uint64_t index, std::string* out);
    std::string line(uint64_t index);

    // The errno value of the last failure (the length, or a read), 0 when there was none.
    int error() const { return error_; }
    // Bytes read from the source so far.
    uint64_t bytes_read() const { return bytes_read_; }

    static constexpr size_t kBlockSize = 16 * 1024;
    static constexpr size_t kBlocks = 16;

  private:
    struct Block {
        uint64_t start = 0;
        size_t len = 0;
        uint64_t used = 0; // 0: empty
        std::unique_ptr<unsigned char[]> data;
    };
    // The block holding `offset`, read when missing; nullptr when the read failed.
    const Block* block_at(uint64_t offset);

    std::unique_ptr<HexSource> source_;
    uint64_t length_ = 0;
    uint64_t lines_ = 0;
    size_t columns_ = 0;
    std::vector<Block> blocks_;
    uint64_t clock_ = 0;
    uint64_t bytes_read_ = 0;
    int error_ = 0;
};

} // namespace tp::viewers
