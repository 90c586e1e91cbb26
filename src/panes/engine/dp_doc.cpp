/*
 * Keeps a pane's listing as items in reading order, plus two index vectors: order_ maps display
 * rows to item indices, and rows_of_items_ is its inverse. Selection flags live on the items, so
 * they survive re-sorting. read() fills the items and sets both vectors to the identity, and
 * sort() rebuilds them from sort keys, moving the cursor row to follow its item. Row-based calls
 * go through order_, while the select_* calls and compare_folders walk the items directly.
 */
#include "panes/engine/dp_doc.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "fs/fs_handles.h"
#include "panes/engine/mask_matcher.h"

namespace tp::panes {

namespace {

bool hidden(const fs::FSEntry& e) {
    // In the unix layout a dot name is hidden, but ".." is exempt so the parent entry survives the
    // filter.
    if (e.unix_layout) return !e.name.empty() && e.name[0] == '.' && e.name != "..";
    return (e.attributes & (fs::kAttrHidden | fs::kAttrSystem)) != 0;
}

PaneItem parent_item(bool unix_layout) {
    fs::FSEntry e;
    e.attributes = fs::kAttrDirectory;
    e.ctime = e.atime = e.mtime = fs::kTimeAllOnes;
    e.name = "..";
    PaneItem item;
    item.entry = fs::convert_entry(e, unix_layout);
    item.parent = true;
    item.type_known = true;
    return item;
}

} // namespace

bool CDPDoc::read(fs::FSDriver* driver, const std::string& folder, const ReadOptions& opt) {
    clear();
    // Bumped before reading, so results from the previous listing look stale even when this read
    // fails.
    ++generation_;
    fs::CFSDir dir;
    const bool opened = driver && dir.open(driver, folder);
    // Saved right after the open, because the enumeration and close may overwrite errno; it is
    // restored at the end so a false answer carries the open's error.
    const int saved_errno = errno;
    bool has_parent = false;
    if (opened) {
        for (fs::FSEntry e; dir.next(&e); e = fs::FSEntry{}) {
            if (e.name.empty() || e.name == ".") continue;
            if (!opt.show_hidden && hidden(e)) continue;
            PaneItem item;
            item.entry = std::move(e);
            // What a folder's record says of its size is the size of its directory file; a folder
            // has no size until someone counts it.
            if (item.entry.opens_as_folder()) item.entry.size = 0;
            if (item.entry.name == "..") {
                // Only the first ".." from the enumerator is kept, and none at all when the
                // options ask for no parent entry.
                if (!opt.parent_entry || has_parent) continue;
                item.parent = has_parent = true;
                item.type_known = true;
            }
            items_.push_back(std::move(item));
        }
        dir.close();
    }
    // This also runs when the open failed, so the pane can still leave the folder; with a null
    // driver the layout flag passed is false.
    if (opt.parent_entry && !has_parent)
        items_.insert(items_.begin(), parent_item(driver ? driver->unix_mode : false));
    order_.resize(items_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // Both vectors start as the identity: row i shows item i until sort() runs.
    rows_of_items_ = order_;
    cursor_ = items_.empty() ? -1 : 0;
    errno = saved_errno;
    return opened;
}

void CDPDoc::clear() {
    items_.clear();
    order_.clear();
    rows_of_items_.clear();
    cursor_ = -1;
}

void CDPDoc::sort(const SortOptions& opt, const std::function<void(PaneItem&)>& fill_type) {
    // The cursor's item is remembered by index before order_ is rebuilt. If the cursor is past the
    // end (row 5 of 3 rows), item 0 is used, cursor_ is reset to 0, and the cursor lands on the
    // row where item 0 ends up.
    const uint32_t cursor_item =
        cursor_ >= 0 && static_cast<size_t>(cursor_) < order_.size() ? order_[cursor_] : 0;
    order_.resize(items_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // With kSortNone the view order stays the identity set just above.
    if (sort_order(sort_flags_) != kSortNone) {
        // Types are filled only for a sort by type and only for items that lack one, so other
        // orders pay nothing.
        if (sort_order(sort_flags_) == kSortType && fill_type) {
            for (PaneItem& item : items_) {
                if (!item.type_known) fill_type(item);
            }
        }
        SortOptions o = opt;
        o.flags = sort_flags_;
        std::vector<SortKey> keys;
        keys.reserve(items_.size());
        for (uint32_t i = 0; i < items_.size(); ++i) {
            keys.push_back(sort_key(items_[i], o));
            // Each key carries its item index, so the sorted keys give the item for each row
            // directly.
            keys.back().index = i;
        }
        std::sort(keys.begin(), keys.end(),
                  [&](const SortKey& a, const SortKey& b) { return compare_keys(a, b, o) < 0; });
        for (size_t row = 0; row < keys.size(); ++row)
            order_[row] = keys[row].index;
    }
    rows_of_items_.resize(order_.size());
    // Inverting order_: order_ {2,0,1} means item 2 is at row 0, giving rows_of_items_ {1,2,0}.
    for (size_t row = 0; row < order_.size(); ++row)
        rows_of_items_[order_[row]] = static_cast<uint32_t>(row);
    if (cursor_ >= static_cast<int>(order_.size())) cursor_ = order_.empty() ? -1 : 0;
    if (cursor_ >= 0 && cursor_item < rows_of_items_.size())
        cursor_ = static_cast<int>(rows_of_items_[cursor_item]);
}

bool CDPDoc::choose_sort_order(uint32_t request) {
    // The result is normalised before comparing, so a request that lands on the current word
    // reports no change and the caller can skip re-sorting.
    const uint32_t next = valid_sort_flags(choose_sort(sort_flags_, request));
    if (next == sort_flags_) return false;
    sort_flags_ = next;
    return true;
}

int CDPDoc::find_row(std::string_view name) const {
    for (size_t row = 0; row < order_.size(); ++row) {
        if (at_row(row).name() == name) return static_cast<int>(row);
    }
    return -1;
}

int CDPDoc::find_prefix(std::string_view prefix, int from) const {
    const int n = static_cast<int>(order_.size());
    if (n == 0) return -1;
    // Searching on from after the last row goes round to the top.
    if (from < 0 || from >= n) from = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass scans from `from` to the end, the second from the top up to `from`: with
        // 5 rows and from 3 the order is 3, 4, 0, 1, 2.
        const int begin = pass == 0 ? from : 0, end = pass == 0 ? n : from;
        for (int row = begin; row < end; ++row) {
            if (starts_with_nocase(at_row(row).name(), prefix)) return row;
        }
    }
    return -1;
}

void CDPDoc::set_cursor(int row) {
    const int n = static_cast<int>(order_.size());
    // Out-of-range rows are clamped, not rejected: with 4 rows, -2 becomes 0 and 9 becomes 3.
    cursor_ = n == 0 ? -1 : std::clamp(row, 0, n - 1);
}

void CDPDoc::select_all(bool on, bool folders) {
    for (PaneItem& item : items_) {
        if (selectable(item, folders)) item.selected = on;
    }
}

void CDPDoc::invert_selection(bool folders) {
    for (PaneItem& item : items_) {
        if (selectable(item, folders)) item.selected = !item.selected;
    }
}

void CDPDoc::select_mask(std::string_view mask, bool on, bool folders) {
    for (PaneItem& item : items_) {
        if (selectable(item, folders) && mask_match(mask, item.name())) item.selected = on;
    }
}

void CDPDoc::toggle_row(size_t row) {
    PaneItem& item = at_row(row);
    if (!item.is_parent()) item.selected = !item.selected;
}

void CDPDoc::set_row_selected(size_t row, bool on) {
    PaneItem& item = at_row(row);
    if (!item.is_parent()) item.selected = on;
}

bool CDPDoc::has_selection() const {
    return std::any_of(items_.begin(), items_.end(), [](const PaneItem& i) { return i.selected; });
}

std::vector<size_t> CDPDoc::selection_rows() const {
    std::vector<size_t> rows;
    for (size_t row = 0; row < order_.size(); ++row) {
        if (at_row(row).selected) rows.push_back(row);
    }
    // The cursor row is used only when no item is selected; an empty listing (cursor -1) gives no
    // rows.
    if (rows.empty() && cursor_ >= 0 && !at_row(cursor_).is_parent()) rows.push_back(cursor_);
    return rows;
}

CDPDoc::Summary CDPDoc::selected_summary() const {
    Summary s;
    for (const PaneItem& item : items_) {
        if (!item.selected) continue;
        if (item.is_folder()) {
            ++s.folders;
        } else {
            ++s.files;
            // Negative sizes count as 0 so they cannot lower the total.
            s.bytes += std::max<int64_t>(item.entry.size, 0);
        }
    }
    return s;
}

void compare_folders(CDPDoc& a, CDPDoc& b, bool folder_create) {
    auto time_of = [folder_create](const PaneItem& i) {
        return i.is_folder() && folder_create ? i.entry.ctime : i.entry.mtime;
    };
    auto index = [](CDPDoc& doc) {
        std::unordered_map<std::string, PaneItem*> map;
        for (PaneItem& item : doc.items()) {
            // Keys are case-folded names; emplace keeps only the first item among names that fold
            // the same.
            if (!item.is_parent()) map.emplace(fold_case(item.name()), &item);
        }
        return map;
    };
    for (PaneItem& item : a.items())
        item.selected = false;
    for (PaneItem& item : b.items())
        item.selected = false;
    // Both maps are built before any marking, and marking only changes flags, so their pointers
    // stay valid through both passes.
    const auto in_b = index(b);
    const auto in_a = index(a);
    auto one_way = [&](CDPDoc& mine, const std::unordered_map<std::string, PaneItem*>& other) {
        for (PaneItem& item : mine.items()) {
            if (item.is_parent()) continue;
            auto it = other.find(fold_case(item.name()));
            if (it == other.end()) {
                item.selected = true;
                continue;
            }
            // Equal times select neither item. With times 100 in a and 90 in b, the item in a is
            // selected; both passes reach the same answer for a shared name.
            const int64_t t = time_of(item), u = time_of(*it->second);
            if (t > u)
                item.selected = true;
            else if (u > t)
                it->second->selected = true;
        }
    };
    one_way(a, in_b);
    one_way(b, in_a);
}

} // namespace tp::panes
