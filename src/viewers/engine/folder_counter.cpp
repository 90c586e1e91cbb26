/*
 * Runs FolderCounter::count on a worker thread started by the constructor and reports the result
 * through done_. stop_ is both the cancel flag that count_tree polls and the gate run checks
 * before calling done_. done_lock_ makes cancel wait for a done_ that is already running, so once
 * cancel returns no callback runs or is still to come.
 */
#include "viewers/engine/folder_counter.h"

#include <cerrno>
#include <chrono>

namespace tp::viewers {

FolderCounter::FolderCounter(std::string path, const fs::FSRegistry& reg, std::string temp_dir, Done done)
    : done_(std::move(done)) {
    worker_ = std::thread([this, path = std::move(path), &reg, temp_dir = std::move(temp_dir)]() mutable {
        run(std::move(path), reg, std::move(temp_dir));
    });
}

FolderCounter::~FolderCounter() {
    cancel();
    if (worker_.joinable()) worker_.join();
}

void FolderCounter::cancel() {
    stop_ = true;
    // stop_ is set before the lock is taken, so a run that gets the lock afterwards sees it and
    // skips done_.
    std::lock_guard<std::mutex> hold(done_lock_); // waits for a `done` that is running
}

void FolderCounter::run(std::string path, const fs::FSRegistry& reg, std::string temp_dir) {
    const Result r = count(path, reg, temp_dir, &stop_);
    std::lock_guard<std::mutex> hold(done_lock_);
    if (!stop_ && done_) done_(r);
}

FolderCounter::Result FolderCounter::count(const std::string& path, const fs::FSRegistry& reg,
                                           const std::string& temp_dir, const std::atomic<bool>* stop) {
    const auto started = std::chrono::steady_clock::now();
    Result r;
    fs::FSRoot root;
    root.temp_dir = temp_dir;
    if (fs::root_init(&root) != 0) {
        // errno can still be 0 after a failure; falling back to EIO keeps error nonzero.
        r.error = errno ? errno : EIO;
        return r;
    }
    fs::FSResolved place;
    if (fs::resolve(&root, path, reg, &place) != 0) {
        r.error = errno ? errno : EIO;
    } else if (!place.file_name.empty()) {
        // A non-empty file name means the path resolved to a file, not a folder.
        r.error = ENOTDIR;
    } else {
        fs::FSCountControl control;
        control.stop = stop;
        control.past_failures = true;
        // Cleared so that a stale errno is not reported when count_tree fails without setting one.
        errno = 0;
        r.complete = fs::count_tree(place.location.driver, place.location.folder, true, &r.count, &control) == 0;
        if (!r.complete) r.error = errno ? errno : EIO;
    }
    fs::location_release(&place.location);
    fs::root_release(&root);
    // The time includes setting up the root and resolving the path, not only the walk.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

} // namespace tp::viewers
