/*
 * Keeps a back/forward list: visit() drops the forward entries and appends, while back() and
 * forward() only move pos_. pos_ stays on an entry whenever the list is not empty.
 */
#include "panes/engine/folder_history.h"

namespace tp::panes {

void CFolderHistory::set_focus(const std::string& name) {
    if (pos_ < entries_.size()) entries_[pos_].focus = name;
}

void CFolderHistory::visit(const std::string& folder, const std::string& focus) {
    if (pos_ + 1 < entries_.size()) entries_.resize(pos_ + 1);
    if (!entries_.empty() && entries_.back().folder == folder) {
        entries_.back().focus = focus;
    } else {
        entries_.push_back({folder, focus});
        // This keeps at most kMaxEntries; pos_ is set right after, so the shift cannot leave it
        // stale.
        if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin());
    }
    pos_ = entries_.size() - 1;
}

const CFolderHistory::Entry* CFolderHistory::back() {
    if (!can_back()) return nullptr;
    return &entries_[--pos_];
}

const CFolderHistory::Entry* CFolderHistory::forward() {
    if (!can_forward()) return nullptr;
    return &entries_[++pos_];
}

void CFolderHistory::clear() {
    entries_.clear();
    pos_ = 0;
}

} // namespace tp::panes
