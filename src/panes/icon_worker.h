// CIconWorker: the icon worker thread of a pane (one per pane, shared by its lists and its
// thumbnail view). Requests wait in a queue shared with the user-interface thread under one lock;
// the worker takes the first, computes it without the lock, and posts the result to the pane as a
// wxThreadEvent (id kIconReady or kThumbReady) whose payload is an IconResult. It never touches a
// window or the pane's driver chain: requests carry local paths or bare names.
//
// Icons: the desktop's themed icon names of a local file or folder (the icon of its path), or of
// the type its name tells (files elsewhere). Thumbnails: a local image file, or the bytes of one
// read elsewhere, decoded and scaled to fit a box, keeping its aspect.
#pragma once

#include <wx/event.h>
#include <wx/image.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tp::panes {

struct IconRequest {
    enum Kind { kIcon, kThumbnail };
    Kind kind = kIcon;
    uint64_t generation = 0; // the listing the item belongs to
    int item = 0;            // the item's index in that listing
    std::string path;        // a local path, or the bare name when !local
    bool local = false;
    bool folder = false;
    bool hidden = false;
    wxSize box; // thumbnails: the box the image must fit
    // Thumbnails of files that are not local: the file's bytes, read by the user-interface thread
    // (the worker never touches the driver chain); the worker only decodes them.
    std::string data;
};

struct IconResult {
    IconRequest::Kind kind = IconRequest::kIcon;
    uint64_t generation = 0;
    int item = 0;
    bool hidden = false;
    std::vector<std::string> names; // icons: themed names, best first (empty: none found)
    wxImage image;                  // thumbnails: the scaled image (invalid: not an image)
};

class CIconWorker {
  public:
    static constexpr int kIconReady = 1;
    static constexpr int kThumbReady = 2;

    // Results go to `target` (the pane) with wxQueueEvent.
    explicit CIconWorker(wxEvtHandler* target);
    ~CIconWorker() { stop(); }
    CIconWorker(const CIconWorker&) = delete;
    CIconWorker& operator=(const CIconWorker&) = delete;

    void start();
    // Asks the thread to end and joins it.
    void stop();
    // Drops every waiting request.
    void clear();
    void push(IconRequest request);
    size_t pending() const;

    // The scaling rule of thumbnails: an image larger than the box shrinks by the smaller of the
    // two ratios, keeping its aspect; a smaller one keeps its size.
    static wxSize fit(const wxSize& image, const wxSize& box);

  private:
    void run();
    IconResult compute(const IconRequest& r);

    wxEvtHandler* target_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<IconRequest> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tp::panes
