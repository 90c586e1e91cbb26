/*
 * Watches one folder with inotify on a background thread, which calls the changed callback once
 * per batch of events. An eventfd lets stop() wake the thread's poll. stop() joins the thread
 * before closing both descriptors and dropping the callback, so the thread never sees them go
 * away. start() stops any previous watch first.
 */
#include "panes/engine/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace tp::panes {

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                             IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

bool CFolderWatcher::start(const std::string& folder, std::function<void()> changed) {
    stop();
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_ < 0) return false;
    if (inotify_add_watch(inotify_, folder.c_str(), kEvents | IN_ONLYDIR) < 0) {
        const int e = errno;
        close_fd(inotify_);
        // errno is restored after the close so the caller sees why the watch could not be added.
        errno = e;
        return false;
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0) {
        const int e = errno;
        close_fd(inotify_);
        errno = e;
        return false;
    }
    folder_ = folder;
    changed_ = std::move(changed);
    thread_ = std::thread(&CFolderWatcher::run, this);
    return true;
}

void CFolderWatcher::stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Any write makes the eventfd readable, which ends the thread's poll.
        [[maybe_unused]] ssize_t n = write(stop_, &one, sizeof one);
        thread_.join();
    }
    close_fd(inotify_);
    close_fd(stop_);
    changed_ = nullptr;
}

void CFolderWatcher::run() {
    alignas(inotify_event) char buf[16384];
    for (;;) {
        pollfd fds[2] = {{stop_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop signal is checked first, so pending folder events are dropped once stop() has
        // written.
        if (fds[0].revents) return;
        if (!(fds[1].revents & POLLIN)) continue;
        bool any = false;
        bool gone = false;
        for (;;) {
            const ssize_t n = read(inotify_, buf, sizeof buf);
            // The descriptor is non-blocking, so this drains every queued event and ends when read
            // reports nothing more.
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->mask & IN_IGNORED)
                    gone = true;
                else
                    any = true;
                // Each record is the fixed header plus ev->len name bytes, so this steps to the
                // next record.
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        // One callback covers all events of this wakeup, however many were read.
        if (any || gone) changed_();
        // The folder itself went away: nothing more can come from this watch.
        if (gone) return;
    }
}

} // namespace tp::panes
