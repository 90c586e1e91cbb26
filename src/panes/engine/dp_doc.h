// CDPDoc: the document part of a pane: the listing read from the pane's location (CxFileArray),
// the sort flags word, the view order (item indices in display order), the selection flags of the
// items and the cursor row. The list views read their rows from it. No window; user-interface
// thread only (it owns file objects of the pane's driver chain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/fs.h"
#include "panes/engine/pane_item.h"
#include "panes/engine/sort_order.h"

namespace tp::panes {

// The listing: one item per row, in reading order.
using CxFileArray = std::vector<PaneItem>;

class CDPDoc {
  public:
    struct ReadOptions {
        bool show_hidden = false; // EnableHiddenSystem
        bool parent_entry = true; // add ".." (not at a root, not in the thumbnail view)
    };
    // Reads a folder: empties the listing, enumerates `folder` of `driver`, skips hidden entries
    // (unix layout: names beginning with a dot; Windows layout: hidden or system attribute) unless
    // shown, and puts the parent entry first when asked and the enumerator delivered none. The view
    // order is the reading order afterwards (call sort()). Answers false (errno set) when the folder
    // could not be enumerated; the listing then holds only the parent entry.
    bool read(fs::FSDriver* driver, const std::string& folder, const ReadOptions& opt);
    // Empties the listing (frees the items and the file objects they hold).
    void clear();

    // Sorts the view order under the flags word and options (the flags in `opt` are ignored: the
    // document's word is used). `fill_type` is called for every item without a type text before a
    // sort by type. The cursor stays on its item.
    void sort(const SortOptions& opt, const std::function<void(PaneItem&)>& fill_type = {});
    uint32_t sort_flags() const { return sort_flags_; }
    void set_sort_flags(uint32_t flags) { sort_flags_ = valid_sort_flags(flags); }
    // Applies a sort command (choose_sort); true when the word changed. The caller re-sorts.
    bool choose_sort_order(uint32_t request);

    size_t rows() const { return order_.size(); }
    PaneItem& at_row(size_t row) { return items_[order_[row]]; }
    const PaneItem& at_row(size_t row) const { return items_[order_[row]]; }
    size_t item_index(size_t row) const { return order_[row]; }
    // The row that shows item `index` (an index of items()), or -1.
    int row_of_item(size_t index) const {
        return index < rows_of_items_.size() ? static_cast<int>(rows_of_items_[index]) : -1;
    }
    CxFileArray& items() { return items_; }
    const CxFileArray& items() const { return items_; }
    // The row of the item named exactly `name`, or -1.
    int find_row(std::string_view name) const;
    // Quick search: the first row from `from` on (then once from the top) whose name begins with
    // `prefix`, ignoring case; -1 when none.
    int find_prefix(std::string_view prefix, int from) const;
    // Increases at every read: results computed for an older listing are stale.
    uint64_t generation() const { return generation_; }

    // The cursor row (-1 when the listing is empty); clamped to the rows.
    int cursor() const { return cursor_; }
    void set_cursor(int row);
    const PaneItem* cursor_item() const { return cursor_ >= 0 ? &at_row(cursor_) : nullptr; }
    PaneItem* cursor_item() { return cursor_ >= 0 ? &at_row(cursor_) : nullptr; }

    // Selection. The filter: never the parent entry; files always; folders only with `folders`
    // (EnableFolder_Select).
    static bool selectable(const PaneItem& item, bool folders) {
        return !item.is_parent() && (folders || !item.is_folder());
    }
    void select_all(bool on, bool folders);
    void invert_selection(bool folders);
    // Selects (or deselects) the items that pass the filter and whose name matches the mask.
    void select_mask(std::string_view mask, bool on, bool folders);
    // Toggles one row (the parent entry never).
    void toggle_row(size_t row);
    void set_row_selected(size_t row, bool on);
    bool has_selection() const;
    // The selected rows in display order, or the cursor row when nothing is selected (never the
    // parent entry).
    std::vector<size_t> selection_rows() const;

    struct Summary {
        int64_t files = 0, folders = 0, bytes = 0;
    };
    // What is selected: file and folder counts and the bytes of the files.
    Summary selected_summary() const;

  private:
    CxFileArray items_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> rows_of_items_; // the inverse of order_
    uint32_t sort_flags_ = kSortDefault;
    int cursor_ = -1;
    uint64_t generation_ = 0;
};

// Compare folders: clears both selections, then selects in each document the entries whose name
// (ignoring case) is missing in the other one, and of two entries with the same name and different
// times the newer one (last-write time; for folders with `folder_create` the creation time).
void compare_folders(CDPDoc& a, CDPDoc& b, bool folder_create);

} // namespace tp::panes
