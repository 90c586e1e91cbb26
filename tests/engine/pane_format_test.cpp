// The texts of the lists and the status line: sizes, times, attribute letters, cells and status.
#include <gtest/gtest.h>

#include "panes/engine/pane_format.h"

using namespace tp::panes;

namespace {

// A Unix-style entry with mode 0644 and a folder or regular type; the write and creation times are
// given the same value.
PaneItem item(const char* name, bool folder, int64_t size, int64_t mtime = 0) {
    PaneItem i;
    i.entry.unix_layout = true;
    i.entry.mode = (folder ? tp::fs::kModeDirectory : tp::fs::kModeRegular) | 0644;
    i.entry.name = name;
    i.entry.size = size;
    i.entry.mtime = i.entry.ctime = mtime;
    return i;
}

// Noon keeps a shift of an hour from a daylight-saving change on the same date; tm_isdst -1 lets
// mktime work out whether DST applies.
time_t local_noon(int year, int month, int day) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return mktime(&t);
}

} // namespace

TEST(PaneFormat, Sizes) {
    struct Case {
        int64_t size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "0.97 KB"},
        {1536, "1.50 KB"},
        {15 * 1024 + 512, "15.5 KB"},
        {150 * 1024, "150 KB"},
        {1023 * 1024 + 1023, "0.99 MB"},
        {5LL << 30, "5.00 GB"},
        {3LL << 40, "3.00 TB"},
        {2000LL << 40, "2,000 TB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_size_short(c.size), c.text) << c.size;
    // Passing false drops the " bytes" word; a negative size means unknown and gives an empty
    // text.
    EXPECT_EQ(format_size_short(999, false), "999");
    EXPECT_EQ(format_size_short(-1), "");
    EXPECT_EQ(format_size_full(1234567), "1,234,567 bytes");
    EXPECT_EQ(format_size_full(12), "12 bytes");
}

TEST(PaneFormat, TimesWithDayWords) {
    const time_t now = local_noon(2024, 3, 10);
    TimeFormat f;
    // Noon minus an hour is still March 10, the same day as now.
    const wxString today = format_time(local_noon(2024, 3, 10) - 3600, f, now);
    EXPECT_TRUE(today.StartsWith("Today ")) << today;
    EXPECT_TRUE(format_time(local_noon(2024, 3, 9), f, now).StartsWith("Yesterday "));
    EXPECT_TRUE(format_time(local_noon(2024, 3, 11), f, now).StartsWith("Tomorrow "));
    const wxString older = format_time(local_noon(2024, 3, 1), f, now);
    EXPECT_FALSE(older.StartsWith("Today") || older.StartsWith("Yesterday")) << older;
    // With day words off, even today's time is written as a plain date.
    f.today_yesterday = false;
    EXPECT_FALSE(format_time(local_noon(2024, 3, 10), f, now).StartsWith("Today"));
    // Both all-ones and zero mean that there is no time, and both give an empty text.
    EXPECT_EQ(format_time(tp::fs::kTimeAllOnes, f, now), "");
    EXPECT_EQ(format_time(0, f, now), "");
    // UTC: a time just after midnight UTC is "Today" for a "now" later that UTC day.
    f.utc = true;
    f.today_yesterday = true;
    // 86400*100 is a UTC midnight; +60 s and +80000 s (22 h 13 min) fall on the same UTC day, so
    // the result does not depend on the local zone.
    EXPECT_TRUE(format_time(86400 * 100 + 60, f, 86400 * 100 + 80000).StartsWith("Today "));
}

TEST(PaneFormat, AttributeLetters) {
    tp::fs::FSEntry w;
    w.attributes = tp::fs::kAttrReadOnly | tp::fs::kAttrHidden | tp::fs::kAttrSystem | tp::fs::kAttrArchive |
                   tp::fs::kAttrTemporary;
    // The Windows letters come in the fixed order R, H, S, A, P, with one letter for each set bit.
    EXPECT_EQ(attribute_letters(w), "RHSAP");
    w.attributes = tp::fs::kAttrArchive;
    EXPECT_EQ(attribute_letters(w), "A");
    tp::fs::FSEntry u;
    u.unix_layout = true;
    u.mode = tp::fs::kModeRegular | 0700;
    u.name = ".profile";
    // Mode 0700 gives the owner's R, W and X; H comes from the leading dot of the name, not from a
    // mode bit.
    EXPECT_EQ(attribute_letters(u), "RWXH");
    u.mode = tp::fs::kModeRegular | 0444;
    u.name = "file";
    EXPECT_EQ(attribute_letters(u), "R");
}

TEST(PaneFormat, CellsAndDecorations) {
    CellOptions o;
    PaneItem parent = item("..", true, 0, tp::fs::kTimeAllOnes);
    parent.parent = true;
    // The parent entry shows a marker in the size column and empty time and attribute cells.
    EXPECT_EQ(cell_text(parent, kColSize, o), "<UP--DIR>");
    EXPECT_EQ(cell_text(parent, kColModified, o), "");
    EXPECT_EQ(cell_text(parent, kColCreated, o), "");
    EXPECT_EQ(cell_text(parent, kColAttr, o), "");
    EXPECT_EQ(cell_text(item("sub", true, 0), kColSize, o), "<SUB-DIR>");
    // A folder whose size is not zero, for example once counted, shows that size instead of the
    // marker.
    EXPECT_EQ(cell_text(item("sub", true, 4096), kColSize, o), "4.00 KB"); // a counted folder size
    EXPECT_EQ(cell_text(item("f", false, 1536), kColSize, o), "1.50 KB");
    // In a cell a size under 1000 is the bare number without " bytes"; size_format 0 below gives
    // the raw digits.
    EXPECT_EQ(cell_text(item("f", false, 999), kColSize, o), "999");
    o.size_format = 0;
    EXPECT_EQ(cell_text(item("f", false, 1536), kColSize, o), "1536");
    o.folder_brackets = o.folder_upcase = true;
    // Brackets and upper case apply to folders, while ".." stays as it is.
    EXPECT_EQ(cell_text(item("docs", true, 0), kColName, o), "[DOCS]");
    EXPECT_EQ(cell_text(parent, kColName, o), "..");
    o.show_known_ext = false;
    o.known_extension = [](std::string_view ext) { return ext == ".txt"; };
    EXPECT_EQ(cell_text(item("a.txt", false, 1), kColName, o), "a");
    EXPECT_EQ(cell_text(item("a.xyz", false, 1), kColName, o), "a.xyz");
    // A name that is only a known extension keeps it, since stripping it would leave nothing.
    EXPECT_EQ(cell_text(item(".txt", false, 1), kColName, o), ".txt");
    EXPECT_EQ(cell_text(item("f", false, 1), kColVersion, o), "");
    EXPECT_EQ(column_heading(kColModified), "Modified");
    // A name that is not valid UTF-8 still gets a displayable text, with the bad byte replaced
    // instead of the name being dropped.
    EXPECT_EQ(display_name("caf\xe9.txt"), wxString::FromUTF8("caf\xef\xbf\xbd.txt"));
}

TEST(PaneFormat, StatusTexts) {
    // The words "file" and "directory" take a plural except for a count of one; the directory part
    // is left out when there are none.
    EXPECT_EQ(selection_status(1536, 2, 0), "1.50 KB in 2 files");
    EXPECT_EQ(selection_status(10, 1, 1), "10 bytes in 1 file and 1 directory");
    EXPECT_EQ(selection_status(0, 0, 3), "0 bytes in 0 files and 3 directories");
    CellOptions o;
    o.time.today_yesterday = false;
    const wxString s = focus_status(item("a.bin", false, 1234567, 1700000000), o);
    // The status line separates the fields with tabs; by default it shows the full byte count, the
    // opposite of the cell.
    EXPECT_TRUE(s.StartsWith("a.bin\t1,234,567 bytes\t")) << s;
    o.size_format = 0;
    // With size_format 0 the status turns short: 1234567/1048576 is 1.177, cut to 1.17 MB.
    EXPECT_TRUE(focus_status(item("a.bin", false, 1234567, 1700000000), o).StartsWith("a.bin\t1.17 MB\t"));
    EXPECT_TRUE(focus_status(item("dir", true, 0, 1700000000), o).StartsWith("dir\t\t"));
    PaneItem parent = item("..", true, 0, tp::fs::kTimeAllOnes);
    parent.parent = true;
    EXPECT_EQ(focus_status(parent, o), "");
    EXPECT_EQ(timing_text("Read directory", 999), "Read directory operation took 999 ms");
    // 5500 ms is cut to whole seconds; from 1000 ms on, milliseconds are no longer shown.
    EXPECT_EQ(timing_text("Read directory", 5500), "Read directory operation took 5 sec.");
    EXPECT_EQ(timing_text("Read directory", 125000), "Read directory operation took 2 min. 5 sec.");
}
