// Sort orders of a pane: the sort flags word, the comparison of two listing items, and the choice
// of a new order from a sort command. No window; any thread (pure functions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panes/engine/pane_item.h"

namespace tp::panes {

// The sort flags word: the low byte holds exactly one order bit, the next byte the direction.
enum SortFlag : uint32_t {
    kSortNone = 0x001,   // reading order
    kSortName = 0x002,   // wxID_VIEW_SORTNAME
    kSortExt = 0x004,    // wxID_VIEW_SORTTYPE
    kSortSize = 0x010,   // wxID_VIEW_SORTSIZE
    kSortCreate = 0x020, // sort_create: by time
    kSortTime = 0x040,   // wxID_VIEW_SORTDATE
    kSortType = 0x080,   // sort_type: by the desktop's type name
    kSortAscending = 0x100,
    kSortDescending = 0x200,
    kSortOrderMask = 0x0FF,
    kSortDirectionMask = 0xFF00,
};
inline constexpr uint32_t kSortDefault = kSortExt | kSortAscending;

inline uint32_t sort_order(uint32_t flags) {
    return flags & kSortOrderMask;
}
inline bool sort_ascending(uint32_t flags) {
    return (flags & kSortAscending) != 0;
}

// A stored word made sound: exactly one known order bit and one direction (else the default).
uint32_t valid_sort_flags(uint32_t flags);

// Choosing an order. A plain order bit (no direction) toggles: the current order chosen again while
// ascending becomes descending, anything else becomes ascending. A full word is taken as it is.
uint32_t choose_sort(uint32_t current, uint32_t request);

struct SortOptions {
    uint32_t flags = kSortDefault;
    bool folder_create = true; // EnableTime_FolderCreate: folders compare their creation time
    bool natural = true;       // BetterSort: digit runs compare by value
};

// One character with its case folded (lower case).
char32_t fold(char32_t c);

// Compares two names without regard to case: natural (digit runs by value) or plain.
// Answers <0, 0, >0. Bytes that are not UTF-8 compare as the replacement character.
int compare_names(std::string_view a, std::string_view b, bool natural);

// A name with its case folded (for lookups that ignore case); bytes that are not UTF-8 stay.
std::string fold_case(std::string_view name);
// True when `name` begins with `prefix`, ignoring case.
bool starts_with_nocase(std::string_view name, std::string_view prefix);

// The extension of a name: from its last dot (with the dot), or empty.
std::string_view name_extension(std::string_view name);

// What the comparison of one item looks at, gathered once per sort so that sorting a large
// listing reads a compact array instead of the items. The views point into the item, which must
// outlive the key.
struct SortKey {
    std::string_view name, ext, type;
    int64_t number = 0; // the time or the size the order compares
    uint32_t index = 0; // free for the caller (the item's index)
    bool folder = false, parent = false;
};
SortKey sort_key(const PaneItem& item, const SortOptions& opt);

// The comparison of two items under `opt` (folders first, then the parent entry, then the order).
// Equal names under the chosen rules answer 0 only when the names are equal byte for byte.
int compare_keys(const SortKey& l, const SortKey& r, const SortOptions& opt);
int compare_items(const PaneItem& l, const PaneItem& r, const SortOptions& opt);

} // namespace tp::panes
