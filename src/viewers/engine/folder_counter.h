// The quick view's folder count: files, folders and bytes under a folder, counted on a thread
// of its own so that counting a big tree (the whole disk) never holds up the window.
//
// The worker resolves the folder's text path on a file-system root of its own, so that it shares
// no driver with the panes (a driver chain serves one thread at a time); an archive is opened a
// second time for it. It counts as count_tree does (fs.h: links are files and never followed;
// the folder itself is not counted), going on past folders it cannot read: the count is then
// not complete, and the caller keeps the numbers but does not take the total as the folder's size.
//
// Threads: create, cancel and destroy on one thread (the window's). `done` runs on the worker
// thread, once, unless the count was cancelled first; it must be quick (post the result to the
// window). After cancel() returns, `done` is not running and will not run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "fs/fs.h"

namespace tp::viewers {

class FolderCounter {
  public:
    struct Result {
        fs::FSCount count;
        bool complete = false; // every folder was read
        int error = 0;         // the first failure's errno when not complete
        double seconds = 0;    // time the count took
    };
    using Done = std::function<void(const Result&)>;

    // Starts counting the folder `path` (a text path of the layer: a folder in an archive is an
    // ordinary path), resolved with `reg`; `temp_dir` is the worker root's folder for local
    // copies. `reg` must outlive the counter.
    FolderCounter(std::string path, const fs::FSRegistry& reg, std::string temp_dir, Done done);
    // Cancels the count and waits for the worker (it stops within an entry on a local disk).
    ~FolderCounter();
    FolderCounter(const FolderCounter&) = delete;
    FolderCounter& operator=(const FolderCounter&) = delete;

    // Stops the count; `done` is not called after this returns.
    void cancel();

    // Counts on the calling thread (tpfs, benchmarks).
    static Result count(const std::string& path, const fs::FSRegistry& reg, const std::string& temp_dir,
                        const std::atomic<bool>* stop = nullptr);

  private:
    void run(std::string path, const fs::FSRegistry& reg, std::string temp_dir);

    Done done_;
    std::atomic<bool> stop_{false};
    std::mutex done_lock_;
    std::thread worker_;
};

} // namespace tp::viewers
