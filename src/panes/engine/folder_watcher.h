// CFolderWatcher: watches one local folder (not its subfolders) for changes of names, attributes,
// sizes and write times, on a thread of its own that waits on inotify and on a stop eventfd.
// Every batch of change events calls the callback once, from the watcher thread; the callback
// must only hand the news over to the user-interface thread (post an event) and return.
// No window. start() and stop() are called from one thread (the owner's).
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace tp::panes {

class CFolderWatcher {
  public:
    CFolderWatcher() = default;
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;
    ~CFolderWatcher() { stop(); }

    // Stops any earlier watch and starts watching `folder` (a local path). False (errno set) when
    // the system offers no change notification for it; nothing runs then.
    bool start(const std::string& folder, std::function<void()> changed);
    // Signals the stop event and joins the thread. Safe to call when not running.
    void stop();
    bool running() const { return thread_.joinable(); }
    const std::string& folder() const { return folder_; }

  private:
    void run();

    std::string folder_;
    std::function<void()> changed_;
    int inotify_ = -1;
    int stop_ = -1;
    std::thread thread_;
};

} // namespace tp::panes
