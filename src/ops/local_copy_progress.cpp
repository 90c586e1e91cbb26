#include "ops/local_copy_progress.h"

#include <wx/progdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/catalogue.h"
#include "fs/fs.h"
#include "ops/engine/op_texts.h"
#include "panes/engine/pane_format.h"

namespace tp::ops {

namespace {

constexpr auto kDelay = std::chrono::seconds(3);

// One copy at a time: drivers make them one after the other on one thread.
class LocalCopyProgress {
  public:
    int report(const std::string& source, const std::string& target, int64_t done, int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        // A count that starts again belongs to the next copy.
        if (!copying_ || done < last_done_) start(now);
        last_done_ = done;
        last_call_ = now;
        // A complete copy closes its dialog; the next report belongs to the next copy.
        if (done >= total) {
            finish();
            return 1;
        }
        if (!dialog_ && now - started_ < kDelay) return 1;
        const wxString text = wxString::FromUTF8(source) + "\n" + tp::engine::catalogue_text(tp::engine::kMsgCopyTo) + ": " +
                              wxString::FromUTF8(target) + "\n" + tp::panes::format_size_full(done) + " / " +
                              tp::panes::format_size_full(total);
        if (!dialog_) {
            dialog_ = new wxProgressDialog(progress_title(OperationKind::Copy), text, 100, nullptr,
                                           wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
            // A copy that stops reporting (it failed, or it was the last one) closes its dialog.
            if (!timer_) {
                timer_ = std::make_unique<wxTimer>();
                timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                    if (std::chrono::steady_clock::now() - last_call_ > std::chrono::seconds(1)) finish();
                });
            }
            timer_->Start(500);
        }
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (!dialog_->Update(std::min(percent, 99), text)) {
            finish();
            return 0;
        }
        return 1;
    }

  private:
    void start(std::chrono::steady_clock::time_point now) {
        finish();
        copying_ = true;
        started_ = now;
        last_done_ = 0;
    }
    void finish() {
        if (timer_) timer_->Stop();
        copying_ = false;
        if (dialog_) dialog_->Destroy();
        dialog_ = nullptr;
    }

    bool copying_ = false;
    int64_t last_done_ = 0;
    std::chrono::steady_clock::time_point started_{}, last_call_{};
    wxProgressDialog* dialog_ = nullptr;
    std::unique_ptr<wxTimer> timer_;
};

LocalCopyProgress& instance() {
    static LocalCopyProgress progress;
    return progress;
}

} // namespace

int local_copy_progress(const std::string& source, const std::string& target, int64_t done, int64_t total, void*) {
    return instance().report(source, target, done, total);
}

void install_local_copy_progress(tp::fs::FSRoot* root) {
    root->progress = &local_copy_progress;
    root->progress_user = nullptr;
}

} // namespace tp::ops
