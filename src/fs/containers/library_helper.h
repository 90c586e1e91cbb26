// The helper process that runs the container libraries (libmspack, libmsi, libgsf, libarchive)
// and the packer plug-ins for the library-backed classes.
//
// Those libraries read untrusted files, and a damaged file can make them fault. They run in a
// small program of their own ("twinpane-libhelper"), one process per mounted container, spoken to
// over a socket (library_protocol.h). When a library faults, the helper dies, the call that was
// running fails (errno EIO) and says why (failure()); the program goes on.
//
// The program is $TP_LIBHELPER when set, else "twinpane-libhelper" in the helpers' folder of the
// running executable (libexec/wxtwinpane of an installation, the build folder itself). For fuzzing, a process can serve helpers on threads of its own instead
// (library_helper_serve_in_process): the same requests reach the same code, without the process
// boundary.
//
// Threads: a helper object belongs to one thread at a time (as the driver that owns it).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fs/containers/library_protocol.h"

namespace tp::fs {

// Called with each progress frame of a request: the name and count the helper reports. The
// answer goes back to the helper (non-zero: go on).
using HelperProgress = std::function<int(const std::string& name, int64_t count)>;

class LibraryHelper {
  public:
    // Starts a helper. nullptr (errno set; ENOENT when the program is missing) on failure.
    static std::unique_ptr<LibraryHelper> start();
    // Ends the helper (it is killed when it is still running) and waits for it.
    ~LibraryHelper();
    LibraryHelper(const LibraryHelper&) = delete;
    LibraryHelper& operator=(const LibraryHelper&) = delete;

    // Sends a request and reads its reply; `reply` is left after the status. Answers the status
    // (0, or the errno value the helper answered), or -1 with errno EIO when the helper is gone;
    // failure() then says how it ended.
    int call(const HelperMessage& request, HelperFields* reply, const HelperProgress& progress = {});
    bool gone() const { return fd_ < 0; }
    // How a helper that is gone ended ("Segmentation fault", "exit status 1").
    const std::string& failure() const { return failure_; }

  private:
    LibraryHelper() = default;
    void end(bool kill_it);

    int fd_ = -1;
    pid_t pid_ = 0;
    std::thread thread_; // in-process mode
    std::string failure_;
};

// The helper program's path as found now ("" when there is none).
std::string library_helper_path();

// Serves helpers on threads of this process with `serve` (library_reader.h: library_serve)
// instead of starting processes; nullptr goes back to processes. For fuzzing and for tests that
// watch what a plug-in is asked.
void library_helper_serve_in_process(void (*serve)(int fd));

} // namespace tp::fs
