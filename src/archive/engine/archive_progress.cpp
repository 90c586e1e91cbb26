/*
 * Connects the tree copy's FSCopyParams callbacks to a TransferHandler; every callback gets the
 * object back from params.user through of(). The constructor sizes one buffer and installs the
 * progress, file-begin, failure and cancel callbacks. compress_into or decompress_to then picks
 * how paths are shown and which overwrite callback, if any, is active. During a run, begin narrows
 * the buffer for each file, settle turns the OverwritePolicy decision into the copy's answer, and
 * ask_extract wraps settle for the extract-all path. running_ stays false once the handler stops
 * or a Cancel answer is given.
 */
#include "archive/engine/archive_progress.h"

#include <algorithm>
#include <cerrno>

#include "fs/driver_calls.h"
#include "fs/path_rules.h"

namespace tp::archive {

using namespace tp::fs;

ArchiveProgress::ArchiveProgress(ops::TransferHandler& handler, int64_t total_bytes, size_t buffer_size)
    : h_(handler) {
    meter_.start(total_bytes);
    // The buffer is at least one byte and never bigger than the whole transfer or than
    // buffer_size: total_bytes 4000 with buffer_size 65536 gives a 4000-byte buffer.
    buffer_cap_ = static_cast<size_t>(
        std::clamp<int64_t>(total_bytes, 1, static_cast<int64_t>(std::max<size_t>(buffer_size, 1))));
    buffer_.reset(new char[buffer_cap_]);
    params_.user = this;
    params_.buffer = buffer_.get();
    params_.buffer_size = buffer_cap_;
    // Adds the chunk to the meter, shows it and returns 1 to go on while the run is alive, 0 to
    // stop.
    params_.progress = [](int64_t chunk, int64_t, int64_t, void* user) {
        ArchiveProgress* p = of(user);
        p->meter_.add_chunk(chunk);
        p->h_.progress(p->meter_);
        return p->alive() ? 1 : 0;
    };
    params_.file_begin = [](const std::string& sp, const std::string& tp, int64_t size, void* user) {
        of(user)->begin(sp, tp, size);
    };
    params_.failure = [](FSDriver* source, const std::string& path, FSCopyParams* params) {
        ArchiveProgress* p = of(params->user);
        // errno is read first, because it is the only error information this callback receives and
        // the calls below may change it.
        const int error = errno;
        // errno 0 marks a file an earlier answer skipped, so no failure is counted and no question
        // is asked.
        if (error == 0) return p->alive() ? 1 : 0; // skipped by an answer
        p->meter_.end_file_short();
        // A cancel, or a handler that has stopped, ends the run without asking the failure
        // question.
        if (error == ECANCELED || !p->alive()) {
            p->running_ = false;
            return 0;
        }
        ++p->files_failed_;
        // The meter is paused while the question is open, so the time spent waiting does not count
        // toward the speed and the time left.
        p->meter_.pause();
        const bool go_on = p->h_.continue_after_failure(full_path(source, path, '/'), error);
        p->meter_.resume();
        if (!go_on) p->running_ = false;
        return go_on && p->alive() ? 1 : 0;
    };
    // The copy reads 1 as cancel, so this is the inverse of alive().
    params_.cancel = [](void* user) { return of(user)->alive() ? 0 : 1; };
}

void ArchiveProgress::compress_into(FSDriver* source, std::string archive_shown) {
    source_ = source;
    target_ = nullptr;
    archive_shown_ = std::move(archive_shown);
    // Both overwrite slots are cleared, so existing archive members are never asked about.
    params_.confirm = nullptr;
    params_.overwrite = nullptr;
}

void ArchiveProgress::decompress_to(const DecompressJob& job) {
    source_ = job.source;
    target_ = job.target;
    archive_shown_.clear();
    params_.confirm = nullptr;
    params_.overwrite = nullptr;
    if (decompress_extracts_all(job)) {
        // Asked before every file; the class names no file itself.
        params_.overwrite = [](FSDriver* target, FSDriver*, const std::string& tp, const std::string& sp,
                               int64_t size, void* user) { return of(user)->ask_extract(target, tp, sp, size); };
    } else {
        // The tree copy hands over both entries, so settle is reached directly without a stat.
        params_.confirm = [](FSDriver* target, const std::string& tp, const FSEntry& te, FSDriver*,
                             const std::string& sp, const FSEntry& se, void* user) {
            return of(user)->settle(target, tp, te, sp, se);
        };
    }
}

bool ArchiveProgress::alive() {
    // Once the handler reports it is not running, running_ stays false, so every later callback
    // also stops.
    if (running_ && !h_.running()) running_ = false;
    return running_;
}

std::string ArchiveProgress::source_shown(const std::string& path) const {
    return source_ ? full_path(source_, path, '/') : path;
}

std::string ArchiveProgress::target_shown(const std::string& path) const {
    if (target_) return full_path(target_, path, '/');
    // Members are shown below the archive: archive_shown "/home/a.zip" with path "/dir/f" gives
    // "/home/a.zip/dir/f", and "" or "/" shows the archive itself.
    const size_t first = path.find_first_not_of('/');
    return first == std::string::npos ? archive_shown_ : archive_shown_ + "/" + path.substr(first);
}

void ArchiveProgress::begin(const std::string& source_path, const std::string& target_path, int64_t size) {
    // Each file gets its own buffer size from chunk_size, never more than the buffer that was
    // allocated.
    params_.buffer_size = std::min(ops::chunk_size(size, buffer_cap_, false), buffer_cap_);
    meter_.begin_file(size);
    h_.file_begin(source_shown(source_path), target_shown(target_path), size);
}

// 1 overwrites, 0 skips, -1 cancels (the tree copy's confirm answers).
int ArchiveProgress::settle(FSDriver* target, const std::string& target_path, const FSEntry& target_entry,
                            const std::string& source_path, const FSEntry& source_entry) {
    using Decision = ops::OverwritePolicy::Decision;
    // The policy decides from the two modification times first, and the handler is asked only when
    // it returns Ask. The reply then goes back through policy_.answer.
    Decision d = policy_.decide(target_entry.mtime, source_entry.mtime);
    if (d == Decision::Ask) {
        const ops::OverwriteQuestion q{source_shown(source_path), full_path(target, target_path, '/'),
                                       source_entry, target_entry};
        meter_.pause();
        const ops::Answer a = h_.ask_overwrite(q);
        meter_.resume();
        d = policy_.answer(a, target_entry.mtime, source_entry.mtime);
    }
    switch (d) {
    case Decision::Overwrite:
        return 1;
    case Decision::Skip:
        ++files_skipped_;
        // A skipped file's size still counts toward the gauge (a folder counts 0), so the total is
        // still reached.
        meter_.skip_file(source_entry.is_directory() ? 0 : source_entry.size);
        h_.progress(meter_);
        return 0;
    // Any other decision (a Cancel answer) stops the run.
    default:
        running_ = false;
        return -1;
    }
}

// 1 extracts the file, 2 passes over it, 0 stops (the extract-all answers).
int ArchiveProgress::ask_extract(FSDriver* target, const std::string& target_path, const std::string& source_path,
                                 int64_t size) {
    if (!alive()) return 0;
    FSEntry te;
    FSEntry se;
    // Only an existing target is settled; a missing one is extracted without a question. If the
    // source cannot be stat'ed, a blank entry that carries the size takes its place.
    if (driver_stat(target, target_path, &te) == 0) {
        if (driver_stat(source_, source_path, &se) != 0) {
            se = FSEntry{};
            se.size = size;
        }
        const int answer = settle(target, target_path, te, source_path, se);
        // settle's -1 (cancel) becomes 0 (stop) and its 0 (skip) becomes 2 (pass over).
        if (answer < 0) return 0;
        if (answer == 0) return 2;
    }
    // begin runs only for files that will really be extracted, so the meter and the handler see no
    // skipped file.
    begin(source_path, target_path, size);
    return 1;
}

} // namespace tp::archive
