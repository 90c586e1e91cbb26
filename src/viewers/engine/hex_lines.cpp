/*
 * Serves hex lines by index from a small cache of blocks read from the source. line turns the
 * index into an offset, and block_at finds or reads the aligned block that holds it.
 * format_hex_line then builds the text. length_, lines_ and columns_ are fixed at construction,
 * and a failed read leaves its errno in error_.
 */
#include "viewers/engine/hex_lines.h"

#include <algorithm>
#include <cerrno>

#include "viewers/engine/hex_line.h"

namespace tp::viewers {

static_assert(HexLines::kBlockSize % kHexBytesPerLine == 0, "a line never spans two blocks");

HexLines::HexLines(std::unique_ptr<HexSource> source) : source_(std::move(source)), blocks_(kBlocks) {
    const int64_t n = source_->length();
    if (n < 0)
        error_ = errno ? errno : EIO;
    else
        length_ = static_cast<uint64_t>(n);
    lines_ = hex_line_count(length_);
    columns_ = hex_columns(length_);
}

const HexLines::Block* HexLines::block_at(uint64_t offset) {
    // Blocks start at multiples of kBlockSize, which the static_assert keeps a multiple of 16, so
    // a line always lies within one block.
    const uint64_t start = offset - offset % kBlockSize;
    Block* oldest = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.used && b.start == start) {
            // clock_ counts uses. An empty block has used 0, so it is taken before any filled one;
            // once all are filled, the least recently used block is replaced.
            b.used = ++clock_;
            return &b;
        }
        if (b.used < oldest->used) oldest = &b;
    }
    if (!oldest->data) oldest->data = std::make_unique<unsigned char[]>(kBlockSize);
    // Nothing past the length known at opening is shown, so nothing past it is read.
    const auto want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, length_ - start));
    const int64_t got = source_->read_at(start, oldest->data.get(), want);
    if (got < 0) {
        error_ = errno ? errno : EIO;
        // Setting used to 0 keeps the failed block from matching a later lookup.
        oldest->used = 0;
        return nullptr;
    }
    bytes_read_ += static_cast<uint64_t>(got);
    oldest->start = start;
    oldest->len = static_cast<size_t>(got);
    oldest->used = ++clock_;
    return oldest;
}

bool HexLines::line(uint64_t index, std::string* out) {
    out->clear();
    if (index >= lines_) return true;
    const uint64_t offset = index * kHexBytesPerLine;
    const Block* b = block_at(offset);
    if (!b) return false;
    const size_t at = static_cast<size_t>(offset - b->start);
    // When a read came back shorter than the length known at opening, the lines past its end come
    // back empty.
    if (at >= b->len) return true; // the data ended before this line
    const size_t n = std::min(kHexBytesPerLine, b->len - at);
    char buf[kHexLineMax];
    out->assign(buf, format_hex_line(offset, b->data.get() + at, n, buf));
    return true;
}

std::string HexLines::line(uint64_t index) {
    std::string s;
    // The error result is dropped here, so an unreadable line comes back empty.
    line(index, &s);
    return s;
}

} // namespace tp::viewers
