// CFolderHistory: the folders a pane visited, with the name the cursor was on in each, and a
// current position for back and forward. No window; user-interface thread (owned by a pane).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tp::panes {

class CFolderHistory {
  public:
    static constexpr size_t kMaxEntries = 40;

    struct Entry {
        std::string folder; // the folder path
        std::string focus;  // the name to put the cursor on when the folder is shown again
        // The text form "folder|name".
        std::string text() const { return folder + "|" + focus; }
    };

    // Notes the name the cursor is on in the current entry (the folder being left keeps it).
    void set_focus(const std::string& name);
    // A folder was visited: the entries after the current position are dropped, then the folder is
    // appended, unless it is the last entry's folder (then only that entry's name changes). Beyond
    // kMaxEntries the oldest entry goes. The new entry becomes current.
    void visit(const std::string& folder, const std::string& focus = {});
    // Moves the position one entry back or forward; nothing beyond the ends (answers null).
    const Entry* back();
    const Entry* forward();
    bool can_back() const { return pos_ > 0 && !entries_.empty(); }
    bool can_forward() const { return pos_ + 1 < entries_.size(); }
    void clear();

    const std::vector<Entry>& entries() const { return entries_; }
    // The current position (entries().size() when empty).
    size_t position() const { return entries_.empty() ? 0 : pos_; }

  private:
    std::vector<Entry> entries_;
    size_t pos_ = 0;
};

} // namespace tp::panes
