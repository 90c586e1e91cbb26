// Progress accounting of a transfer: bytes of the current file and of the whole operation, the
// average speed and an estimate of the time left.
//
// Skipped files (and the rest of a file that failed) count as done for the gauges, so that the
// total reaches 100 %, but not for the speed: the estimate divides the bytes still to move by
// the rate at which bytes really moved, and time spent waiting for the user's answers is left out
// of that rate. So skipping a large file shortens the estimate by that file's share and no more.
//
// Threads: one (the transfer's). The clock can be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>

namespace tp::ops {

class ProgressMeter {
  public:
    using Clock = std::function<double()>; // seconds, monotonic

    ProgressMeter();
    void set_clock(Clock clock);

    // The total is unknown (0) for moves that are renames; the total gauge then stays at 100.
    void start(int64_t total_bytes);
    void add_total(int64_t bytes) { total_ += bytes; }

    void begin_file(int64_t size);
    // Bytes that really moved.
    void add_chunk(int64_t bytes);
    // A whole file passed over (its size counts as done).
    void skip_file(int64_t size);
    // The current file ended without all its bytes (failed or cancelled): the rest counts as done.
    void end_file_short();

    // Waiting for an answer of the user: not part of the transfer rate.
    void pause();
    void resume();

    int file_percent() const;  // 0..100 (100 for an empty file)
    int total_percent() const; // 0..100 (100 when the total is 0)
    int64_t done() const { return done_; }
    int64_t total() const { return total_; }
    int64_t file_done() const { return file_done_; }
    int64_t file_size() const { return file_size_; }
    int64_t moved() const { return moved_; }

    // Average bytes per second of the bytes that moved, recomputed at most every 3 seconds
    // (0 until the first recomputation).
    double speed();
    // Seconds left for the rest at the rate so far, or -1 while nothing has moved long enough to
    // tell (the first half second).
    double seconds_left() const;
    // Seconds the transfer ran, pauses left out.
    double active_seconds() const;

  private:
    Clock clock_;
    double started_ = 0, paused_at_ = -1, paused_total_ = 0;
    int64_t total_ = 0, done_ = 0, moved_ = 0;
    int64_t file_size_ = 0, file_done_ = 0;
    double speed_ = 0, speed_at_ = 0;
};

// The chunk size of one file: a copy reports progress at least 8 times (128 when a driver is
// FTP), never in chunks above the buffer size, and at least 1 byte at a time.
size_t chunk_size(int64_t file_size, size_t buffer_size, bool ftp);

} // namespace tp::ops
