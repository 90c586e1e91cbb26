// ArchiveProgress: the copy callbacks of compress_run and decompress_run, answered by a
// TransferHandler (the progress dialog in the program, a plain handler in tests), so that
// compressing and decompressing show and ask what a copy shows and asks: the current file, both
// gauges, the speed and time left, Cancel, the failure question and, when decompressing, the
// overwrite question with its "to all" answers.
//
// The object outlives the run that uses params(). Threads: the run's (the user-interface thread in
// the program); the handler is called on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/engine/compress_operation.h"
#include "fs/fs.h"
#include "ops/engine/overwrite_policy.h"
#include "ops/engine/progress_meter.h"
#include "ops/engine/transfer.h"

namespace tp::archive {

class ArchiveProgress {
  public:
    // `total_bytes`: what the gauges count to (0 when unknown). `buffer_size` caps the copy buffer.
    ArchiveProgress(ops::TransferHandler& handler, int64_t total_bytes, size_t buffer_size);

    // Compress: files come from `source` and go into the archive shown as `archive_shown` (its
    // members are shown below that path). Existing members are never asked about.
    void compress_into(fs::FSDriver* source, std::string archive_shown);
    // Decompress: the files of the job's source go to its target; a target that exists is asked
    // about (through the callback of the way the job takes, decompress_extracts_all).
    void decompress_to(const DecompressJob& job);

    fs::FSCopyParams* params() { return &params_; }
    // Files that failed (and the user passed over), and files skipped by an answer.
    int64_t files_failed() const { return files_failed_; }
    int64_t files_skipped() const { return files_skipped_; }
    // The user cancelled or answered Cancel.
    bool stopped() const { return !running_; }

  private:
    bool alive();
    std::string source_shown(const std::string& path) const;
    std::string target_shown(const std::string& path) const;
    void begin(const std::string& source_path, const std::string& target_path, int64_t size);
    int settle(fs::FSDriver* target, const std::string& target_path, const fs::FSEntry& target_entry,
               const std::string& source_path, const fs::FSEntry& source_entry);
    int ask_extract(fs::FSDriver* target, const std::string& target_path, const std::string& source_path,
                    int64_t size);

    static ArchiveProgress* of(void* user) { return static_cast<ArchiveProgress*>(user); }

    ops::TransferHandler& h_;
    ops::ProgressMeter meter_;
    ops::OverwritePolicy policy_;
    fs::FSCopyParams params_;
    std::unique_ptr<char[]> buffer_;
    size_t buffer_cap_ = 0;
    fs::FSDriver* source_ = nullptr;
    fs::FSDriver* target_ = nullptr;
    std::string archive_shown_;
    bool running_ = true;
    int64_t files_failed_ = 0;
    int64_t files_skipped_ = 0;
};

} // namespace tp::archive
