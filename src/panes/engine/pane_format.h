// The texts a pane shows: names, sizes, times, attribute letters, column cells, the status line
// and the elapsed-time report. No window (wxBase strings); user-interface thread (translations).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string_view>

#include "fs/fs.h"
#include "panes/engine/pane_item.h"

namespace tp::panes {

// A name for the screen: UTF-8 as it is; bytes that are not UTF-8 show as U+FFFD (the item keeps
// its own bytes, so every action still reaches the right file).
wxString display_name(std::string_view name);

// The size-format option: 0 shows plain byte counts in the Size column, anything else shortens.
inline constexpr int kSizeFormatDefault = 3;

// Shortened size: divided by 1024 until the integer part has at most three digits, shown with three
// significant digits and "KB", "MB", "GB" or "TB"; an unscaled value has no decimals and ends in
// " bytes" unless `bytes_word` is false. The locale's decimal point ('.' when it has none).
// A size of -1 (not known) gives the empty text.
wxString format_size_short(int64_t size, bool bytes_word = true);
// The full byte count with the locale's thousands separator (',' when it has none) and " bytes".
wxString format_size_full(int64_t size);

struct TimeFormat {
    bool utc = false;            // EnableTime_UTC
    bool today_yesterday = true; // EnableTime_TodayYesterday
};
// A time (seconds since 1970) in local time or UTC: the locale's "%c", or with today_yesterday
// "Yesterday", "Today" or "Tomorrow" (else the locale's "%x") and the locale's time. Times of 0
// (not known) and -1 (the parent entry) give the empty text. `now` decides what today is.
wxString format_time(int64_t time, const TimeFormat& fmt, time_t now);

// Attribute letters. Windows layout: R H S A P for read-only, hidden, system, archive and 0x100.
// Unix layout: R W X for the owner's read, write and execute bits, H for a name beginning with a
// dot (but not "..").
wxString attribute_letters(const fs::FSEntry& e);

// Column kinds of the full list (their headings are the elements of kMsgFileColumns).
enum ColumnKind : int {
    kColName = 0,
    kColSize,
    kColCreated,
    kColModified,
    kColAttr,
    kColLinkTime,
    kColVersion,
    kColType,
    kColumnKinds
};
wxString column_heading(int kind);
// The heading as the sort order `sort_flags` in force shows it: the Name column, which holds both
// the name and the extension order, reads "Name (by extension)" under the extension order.
wxString sort_heading(int kind, uint32_t sort_flags);
// The sort order a column's header chooses (Name: the extension order), or 0 for none.
uint32_t column_sort_order(int kind);
// The column kind that shows the sort arrow of an order, or -1.
int sort_order_column(uint32_t order);

struct CellOptions {
    int size_format = kSizeFormatDefault;
    TimeFormat time;
    bool folder_create = true;    // EnableTime_FolderCreate
    bool folder_upcase = false;   // EnableFolder_UpCase
    bool folder_brackets = false; // EnableFolder_Brackets
    bool show_known_ext = true;   // EnableShowKnownExt
    // True when the desktop knows the extension (with its dot); asked only when show_known_ext is off.
    std::function<bool(std::string_view ext)> known_extension;
    time_t now = 0;
};

// The name as the lists show it: folder decorations, a known extension hidden.
wxString item_label(const PaneItem& item, const CellOptions& opt);
// The text of a cell. Link time and version are the item's (empty until the caller read them from
// an executable, and for every other file).
wxString cell_text(const PaneItem& item, int kind, const CellOptions& opt);

// The status line with a selection: "%s in %d %s and %d %s" from kMsgSelectionStatus.
wxString selection_status(int64_t bytes, int64_t files, int64_t folders);
// The status line for the focused item: name, size and modified time, tab-separated; empty for the
// parent entry.
wxString focus_status(const PaneItem& item, const CellOptions& opt);
// The tool tip of an item: name, size and times, one per line.
wxString item_description(const PaneItem& item, const CellOptions& opt);

// The elapsed-time report "%s operation took ..." (ms up to 1000 ms, minutes and seconds above a
// minute, else whole seconds).
wxString timing_text(const wxString& operation, int64_t ms);

} // namespace tp::panes
