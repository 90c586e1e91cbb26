/*
 * CIconWorker runs one background thread that takes IconRequests from a locked deque, computes
 * icon names or scaled thumbnails, and queues the results to the target handler. push and clear
 * work on the deque under lock_, and run waits on wake_. stop sets stopping_, empties the queue
 * and joins the thread, so start can launch a fresh one afterwards.
 */
#include "panes/icon_worker.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <chrono>

#include "panes/desktop_types.h"

namespace tp::panes {

CIconWorker::CIconWorker(wxEvtHandler* target) : target_(target) {}

void CIconWorker::start() {
    // A running thread is kept, so repeated start calls are harmless. After stop has joined, the
    // thread is no longer joinable and start runs again.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread(&CIconWorker::run, this);
}

void CIconWorker::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
        // Waiting requests are dropped, so the thread ends without finishing them.
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CIconWorker::clear() {
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
}

void CIconWorker::push(IconRequest request) {
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

size_t CIconWorker::pending() const {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size();
}

wxSize CIconWorker::fit(const wxSize& image, const wxSize& box) {
    // Sizes that are not positive are returned unchanged.
    if (image.x <= 0 || image.y <= 0) return image;
    if (image.x <= box.x && image.y <= box.y) return image;
    // Example: a 400x200 image in a 100x100 box gives ratio min(0.25, 0.5) = 0.25, so it becomes
    // 100x50. The std::max keeps very thin images at least one pixel wide or tall.
    const double ratio = std::min(static_cast<double>(box.x) / image.x, static_cast<double>(box.y) / image.y);
    return wxSize(std::max(1, static_cast<int>(image.x * ratio)),
                  std::max(1, static_cast<int>(image.y * ratio)));
}

IconResult CIconWorker::compute(const IconRequest& r) {
    IconResult out;
    out.kind = r.kind;
    out.generation = r.generation;
    out.item = r.item;
    out.hidden = r.hidden;
    if (r.kind == IconRequest::kThumbnail) {
        wxLogNull quiet; // files that are not images, or damaged ones, fall back to their icon
        wxImage image;
        bool loaded = false;
        if (!r.data.empty()) {
            wxMemoryInputStream in(r.data.data(), r.data.size());
            loaded = image.LoadFile(in);
        } else {
            // CanRead checks for a known image format before LoadFile, so other files skip
            // decoding.
            loaded = wxImage::CanRead(wxString::FromUTF8(r.path)) && image.LoadFile(wxString::FromUTF8(r.path));
        }
        if (loaded) {
            const wxSize size = fit(image.GetSize(), r.box);
            if (size != image.GetSize()) image.Rescale(size.x, size.y, wxIMAGE_QUALITY_BILINEAR);
            out.image = image;
        }
        return out;
    }
    if (r.local) out.names = icon_names_of_path(r.path);
    // When a local path yields no names, or the file is not local, the type guessed from the bare
    // name decides.
    if (out.names.empty()) {
        const size_t slash = r.path.rfind('/');
        const std::string name = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
        out.names = icon_names_of_type(content_type_of_name(name, r.folder));
    }
    return out;
}

void CIconWorker::run() {
    for (;;) {
        IconRequest request;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
            // stopping_ ends the loop even when requests are left.
            if (stopping_) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        IconResult result = compute(request);
        auto* event =
            new wxThreadEvent(wxEVT_THREAD, result.kind == IconRequest::kIcon ? kIconReady : kThumbReady);
        event->SetPayload(result);
        wxQueueEvent(target_, event);
        // A short pause after each answer keeps the user-interface thread ahead of the results.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace tp::panes
