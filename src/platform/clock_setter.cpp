/*
 * Provides the two ClockSetter variants and the factory that picks between them by the
 * TWINPANE_FAKE_CLOCK variable. The system setter hands whole seconds to clock_settime, while the
 * recording setter rewrites one file with the decimal seconds and a newline on each call. Callers
 * get the choice from make_clock_setter and use only the base interface.
 */
#include "platform/clock_setter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tp::platform {

namespace {

class SystemClockSetter : public ClockSetter {
  public:
    int set(int64_t unix_seconds) override {
        const timespec t{static_cast<time_t>(unix_seconds), 0};
        return clock_settime(CLOCK_REALTIME, &t);
    }
    bool needs_rights() const override { return true; }
};

class RecordingClockSetter : public ClockSetter {
  public:
    explicit RecordingClockSetter(std::string file) : file_(std::move(file)) {}

    int set(int64_t unix_seconds) override {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        const std::string text = std::to_string(unix_seconds) + "\n";
        const ssize_t n = write(fd, text.data(), text.size());
        // A short write counts as EIO, and a failed close reports its errno only when the write
        // itself succeeded, so the first error is the one the caller sees.
        int error = n < 0 ? errno : n != static_cast<ssize_t>(text.size()) ? EIO : 0;
        if (close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            errno = error;
            return -1;
        }
        return 0;
    }
    bool needs_rights() const override { return false; }

  private:
    std::string file_;
};

} // namespace

std::unique_ptr<ClockSetter> make_clock_setter() {
    const char* file = std::getenv("TWINPANE_FAKE_CLOCK");
    if (file && *file) return std::make_unique<RecordingClockSetter>(file);
    return std::make_unique<SystemClockSetter>();
}

} // namespace tp::platform
