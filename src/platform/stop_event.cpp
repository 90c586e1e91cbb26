#include "platform/stop_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace tp::platform {

StopEvent::StopEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
    if (fd_ >= 0) close(fd_);
}

void StopEvent::request() {
    flag_.store(true);
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // Only a full counter (never reached by ones) could refuse the write.
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

bool StopEvent::requested() const {
    return flag_.load();
}

bool StopEvent::wait(int timeout_ms) const {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (requested()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0}; // a negative descriptor makes poll a plain sleep
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return requested();
    }
}

} // namespace tp::platform
