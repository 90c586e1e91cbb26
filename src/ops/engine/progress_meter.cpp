/*
 * Done counts chunks, skipped files and the unread rest of short-ended files, and drives the
 * gauges; moved counts only real chunks and drives the rate. Time comes from the replaceable clock
 * with pauses subtracted. start resets every counter and the start time, so it comes before any
 * per-file call.
 */
#include "ops/engine/progress_meter.h"

#include <algorithm>
#include <chrono>

namespace tp::ops {

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int percent(int64_t part, int64_t whole) {
    // An empty file or an unknown total reads as complete. Clamping keeps the result in 0..100
    // when more bytes arrive than were counted: 300 of 200 gives 100.
    if (whole <= 0) return 100;
    return static_cast<int>(std::clamp<int64_t>(part, 0, whole) * 100 / whole);
}

} // namespace

ProgressMeter::ProgressMeter() : clock_(steady_seconds) {}

void ProgressMeter::set_clock(Clock clock) {
    clock_ = std::move(clock);
}

void ProgressMeter::start(int64_t total_bytes) {
    total_ = total_bytes;
    done_ = moved_ = file_size_ = file_done_ = 0;
    started_ = speed_at_ = clock_();
    paused_at_ = -1;
    paused_total_ = 0;
    speed_ = 0;
}

void ProgressMeter::begin_file(int64_t size) {
    file_size_ = size;
    file_done_ = 0;
}

void ProgressMeter::add_chunk(int64_t bytes) {
    file_done_ += bytes;
    done_ += bytes;
    moved_ += bytes;
}

void ProgressMeter::skip_file(int64_t size) {
    file_size_ = size;
    file_done_ = size;
    done_ += size;
}

void ProgressMeter::end_file_short() {
    // Adds only what was not yet counted: a 1000-byte file that fails after 400 adds 600, so done
    // grows by exactly the file's size.
    if (file_done_ < file_size_) done_ += file_size_ - file_done_;
    file_done_ = file_size_;
}

void ProgressMeter::pause() {
    if (paused_at_ < 0) paused_at_ = clock_();
}

void ProgressMeter::resume() {
    if (paused_at_ < 0) return;
    paused_total_ += clock_() - paused_at_;
    paused_at_ = -1;
}

int ProgressMeter::file_percent() const {
    return percent(file_done_, file_size_);
}

int ProgressMeter::total_percent() const {
    return percent(done_, total_);
}

double ProgressMeter::active_seconds() const {
    // While paused, time stops at the pause's start, so the pause in progress is left out as well
    // as finished ones.
    double now = paused_at_ >= 0 ? paused_at_ : clock_();
    return std::max(0.0, now - started_ - paused_total_);
}

double ProgressMeter::speed() {
    double now = clock_();
    if (now - speed_at_ >= 3.0) {
        double active = active_seconds();
        speed_ = active > 0 ? static_cast<double>(moved_) / active : 0;
        speed_at_ = now;
    }
    return speed_;
}

double ProgressMeter::seconds_left() const {
    double active = active_seconds();
    if (active < 0.5 || moved_ <= 0) return -1;
    int64_t rest = std::max<int64_t>(0, total_ - done_);
    return static_cast<double>(rest) * active / static_cast<double>(moved_);
}

size_t chunk_size(int64_t file_size, size_t buffer_size, bool ftp) {
    int64_t steps = ftp ? 128 : 8;
    // For example, a 1,000,000-byte file with a 65,536-byte buffer: 1,000,000 / 8 = 125,000,
    // capped to 65,536; a 5-byte file gives 0, raised to 1.
    int64_t chunk = std::min<int64_t>(file_size / steps, static_cast<int64_t>(buffer_size));
    return static_cast<size_t>(std::max<int64_t>(chunk, 1));
}

} // namespace tp::ops
