// Buffered access to a container file through its stream record (FSIoFuncs).
//
// Archive code reads many small fields (a zip central directory is a few bytes at a time), and
// several readers may be at work on one container file at once (two members of one zip open, a
// zip nested in a tar). So the container file is wrapped once in an IoChannel, which remembers
// where the file's own position is and seeks only when a read or write starts elsewhere, and each
// reader or writer gets its own IoCursor with its own position and buffer. Writes that follow one
// another need no seek at all, so a container can be written into a stream that cannot seek (the
// member of a gzip file being created).
//
// Ownership: the channel does not own the stream record's handle; the container driver closes it.
// A cursor must not outlive its channel. Threads: none (one driver chain, one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fs/fs.h"

namespace tp::fs {

class IoChannel {
  public:
    IoChannel(const FSIoFuncs& io, void* handle);

    // Reads and writes at a position; the counts done (short at the end of the file or on error).
    size_t read_at(int64_t pos, void* buf, size_t n);
    size_t write_at(int64_t pos, const void* buf, size_t n);
    // The file's length (-1 when the file cannot tell). Writes through the channel extend it.
    int64_t size();
    // Non-zero after a failed seek, read or write.
    int error() const { return error_; }

    const FSIoFuncs& io() const { return io_; }
    void* handle() const { return handle_; }

  private:
    bool position(int64_t pos);

    FSIoFuncs io_;
    void* handle_;
    int64_t file_pos_ = -1; // where the file's own position is; -1 unknown, -2 not to be trusted
    int64_t size_ = -1;
    int error_ = 0;
};

// Reads are served from two blocks of `block_size` bytes, the one used least recently being
// refilled: a zip reader that goes back and forth between its central directory and the data of
// its members finds both in memory. Writes are gathered in one block.
class IoCursor {
  public:
    explicit IoCursor(IoChannel* channel, size_t block_size = 64 * 1024);
    ~IoCursor(); // writes out what is buffered
    IoCursor(const IoCursor&) = delete;
    IoCursor& operator=(const IoCursor&) = delete;

    size_t read(void* buf, size_t n);
    // Reads exactly n bytes or fails (false; the position is then past what was read).
    bool read_exact(void* buf, size_t n) { return read(buf, n) == n; }
    size_t write(const void* buf, size_t n);
    // Positions may lie past the end; reads there answer 0 bytes.
    void seek(int64_t pos) { pos_ = pos; }
    int64_t tell() const { return pos_; }
    int64_t size();
    // Writes out buffered data; false when a write failed.
    bool flush();
    int error() const { return channel_->error(); }
    IoChannel* channel() const { return channel_; }

  private:
    struct Block {
        std::unique_ptr<unsigned char[]> data; // made at first use, not cleared: it is read into
        int64_t start = 0;                     // file offset of data[0]
        size_t len = 0;                        // bytes valid
        uint64_t used = 0;                     // when it was last read from
    };
    void drop_read_blocks();

    IoChannel* channel_;
    size_t block_size_;
    Block blocks_[2];
    uint64_t clock_ = 0;
    std::unique_ptr<unsigned char[]> wbuf_;
    int64_t pos_ = 0;
    int64_t wstart_ = 0; // file offset of buffered writes
    size_t wlen_ = 0;
};

} // namespace tp::fs
