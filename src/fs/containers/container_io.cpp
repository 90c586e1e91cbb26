/*
 * Implements the channel and cursor declared in the header. The channel tracks the container
 * file's own position, so writes that follow one another skip the seek, while every read seeks
 * first. A cursor read first writes out the cursor's pending bytes so that it sees them. A cursor
 * write drops the cursor's read blocks, which could otherwise hold stale bytes. Failures are kept
 * in the channel's error_, and error() on any cursor over that channel reports them.
 */
#include "fs/containers/container_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tp::fs {

IoChannel::IoChannel(const FSIoFuncs& io, void* handle) : io_(io), handle_(handle) {}

bool IoChannel::position(int64_t pos) {
    // -1 means unknown, so tell is asked once; -2, set by read_at, never equals a real position,
    // so a seek always follows.
    if (file_pos_ == -1) file_pos_ = io_.tell(io_.opaque, handle_);
    if (file_pos_ == pos) return true;
    if (io_.seek(io_.opaque, handle_, pos, kSeekSet) != 0) {
        file_pos_ = -1;
        error_ = errno ? errno : EIO;
        return false;
    }
    file_pos_ = pos;
    return true;
}

size_t IoChannel::read_at(int64_t pos, void* buf, size_t n) {
    // Reads always seek: the file object may be shared with a reader outside this channel, and
    // a read fills a whole buffer, so the seek costs little.
    file_pos_ = -2;
    if (n == 0 || !position(pos)) return 0;
    size_t done = 0;
    while (done < n) {
        const size_t r = io_.read(io_.opaque, handle_, static_cast<char*>(buf) + done, n - done);
        if (r == 0) break;
        done += r;
    }
    // file_pos_ is now pos plus the bytes read, trusted again, so a write_at continuing right
    // there skips its seek.
    file_pos_ += static_cast<int64_t>(done);
    if (done < n && io_.error && io_.error(io_.opaque, handle_) != 0) error_ = errno ? errno : EIO;
    return done;
}

size_t IoChannel::write_at(int64_t pos, const void* buf, size_t n) {
    if (n == 0 || !position(pos)) return 0;
    size_t done = 0;
    while (done < n) {
        const size_t w = io_.write(io_.opaque, handle_, static_cast<const char*>(buf) + done, n - done);
        if (w == 0) break;
        done += w;
    }
    file_pos_ += static_cast<int64_t>(done);
    if (done < n) error_ = errno ? errno : EIO;
    // An unknown size stays unknown; a known one grows, e.g. size 100 and 20 bytes written at 90
    // give 110.
    if (size_ >= 0 && file_pos_ > size_) size_ = file_pos_;
    return done;
}

int64_t IoChannel::size() {
    if (size_ >= 0) return size_;
    // The answer is cached; this seek moves the file's position, recorded as the length, or as
    // unknown on failure.
    if (io_.seek(io_.opaque, handle_, 0, kSeekEnd) != 0) {
        file_pos_ = -1;
        return -1;
    }
    size_ = file_pos_ = io_.tell(io_.opaque, handle_);
    return size_;
}

IoCursor::IoCursor(IoChannel* channel, size_t block_size) : channel_(channel), block_size_(block_size) {}

IoCursor::~IoCursor() {
    flush();
}

bool IoCursor::flush() {
    if (wlen_ == 0) return true;
    const size_t n = wlen_;
    // wlen_ is cleared before writing, so a failed write drops the buffered bytes rather than
    // retrying them.
    wlen_ = 0;
    return channel_->write_at(wstart_, wbuf_.get(), n) == n;
}

void IoCursor::drop_read_blocks() {
    blocks_[0].len = blocks_[1].len = 0;
}

size_t IoCursor::read(void* buf, size_t n) {
    if (!flush()) return 0;
    auto* out = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        Block* hit = nullptr;
        for (Block& b : blocks_)
            if (pos_ >= b.start && pos_ < b.start + static_cast<int64_t>(b.len)) hit = &b;
        if (hit) {
            const auto at = static_cast<size_t>(pos_ - hit->start);
            const size_t k = std::min(n - done, hit->len - at);
            std::memcpy(out + done, hit->data.get() + at, k);
            hit->used = ++clock_;
            done += k;
            pos_ += static_cast<int64_t>(k);
            continue;
        }
        if (n - done >= block_size_) {
            // A big read goes straight to the caller's buffer.
            const size_t r = channel_->read_at(pos_, out + done, n - done);
            done += r;
            pos_ += static_cast<int64_t>(r);
            break;
        }
        // The least recently read block is refilled, blocks_[0] on a tie; e.g. a 10-byte read at
        // 100 with 64 KiB blocks loads bytes 100 to 65635 and the next pass copies 10.
        Block& b = blocks_[0].used <= blocks_[1].used ? blocks_[0] : blocks_[1];
        if (!b.data) b.data.reset(new unsigned char[block_size_]);
        b.start = pos_;
        b.len = channel_->read_at(pos_, b.data.get(), block_size_);
        b.used = ++clock_;
        // No bytes means end of file or error; a short block is still served on the next pass, and
        // the pass after ends here.
        if (b.len == 0) break;
    }
    return done;
}

size_t IoCursor::write(const void* buf, size_t n) {
    drop_read_blocks();
    if (wlen_ > 0 && pos_ != wstart_ + static_cast<int64_t>(wlen_) && !flush()) return 0;
    if (wlen_ == 0) wstart_ = pos_;
    // E.g. 60 KiB buffered and 8 KiB more with 64 KiB blocks: the 60 KiB go out and the 8 KiB
    // start a new buffer at pos_.
    if (wlen_ + n > block_size_) {
        if (!flush()) return 0;
        wstart_ = pos_;
        if (n >= block_size_) {
            const size_t w = channel_->write_at(pos_, buf, n);
            pos_ += static_cast<int64_t>(w);
            return w;
        }
    }
    if (!wbuf_) wbuf_.reset(new unsigned char[block_size_]);
    std::memcpy(wbuf_.get() + wlen_, buf, n);
    wlen_ += n;
    pos_ += static_cast<int64_t>(n);
    return n;
}

int64_t IoCursor::size() {
    flush();
    return channel_->size();
}

} // namespace tp::fs
