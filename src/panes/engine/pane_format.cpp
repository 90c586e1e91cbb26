/*
 * Turns pane items and raw values into the texts of the lists, the status line and the tool tips.
 * Sizes and times go through locale-aware helpers: the decimal point, the thousands separator and
 * strftime. Fixed words come from the catalogue as '|'-separated lists, picked by index with
 * list_element. cell_text dispatches on the column kind, and focus_status and item_description
 * reuse the same pieces. CellOptions carries every option and the current time, so these functions
 * keep no state of their own.
 */
#include "panes/engine/pane_format.h"

#include <wx/intl.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "engine/catalogue.h"
#include "panes/engine/sort_order.h"
#include "platform/codepage.h"

namespace tp::panes {

namespace {

// A null or empty locale field falls back to the given character.
wxString locale_char(const char* value, char fallback) {
    return value && *value ? wxString(value, wxConvLibc) : wxString(fallback);
}

wxString decimal_point() {
    return locale_char(std::localeconv()->decimal_point, '.');
}
wxString thousands_separator() {
    return locale_char(std::localeconv()->thousands_sep, ',');
}

// A separator goes before each digit that starts a group of three counted from the right. For
// example, 1234567 with ',' gives "1,234,567".
wxString group_thousands(uint64_t v) {
    const wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(v));
    const wxString sep = thousands_separator();
    wxString out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Days since 1970-01-01 of a broken-down civil date.
int64_t day_number(const tm& t) {
    int64_t y = t.tm_year + 1900;
    const int m = t.tm_mon + 1;
    // January and February count as the last months of the previous year, which puts the leap day
    // at the year's end. Tracing 1970-01-01: y becomes 1969, era is 4, yoe is 369, doy is 306 and
    // doe is 135080, so 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool broken_down(int64_t time, bool utc, tm* out) {
    const time_t t = static_cast<time_t>(time);
    return utc ? gmtime_r(&t, out) != nullptr : localtime_r(&t, out) != nullptr;
}

wxString strftime_text(const char* format, const tm& t) {
    char buf[256];
    // strftime returns 0 when the text does not fit the 256 bytes, so an over-long result comes
    // out empty.
    const size_t n = std::strftime(buf, sizeof buf, format, &t);
    return wxString(buf, wxConvLibc, n);
}

// A folder of size 0 has no byte count to show; callers show the catalogue's folder word instead,
// or nothing.
bool has_size_word(const PaneItem& item) {
    return !(item.is_folder() && item.entry.size == 0);
}

int64_t modified_time(const PaneItem& item, const CellOptions& opt) {
    return item.is_folder() && opt.folder_create ? item.entry.ctime : item.entry.mtime;
}

} // namespace

wxString display_name(std::string_view name) {
    if (platform::is_valid_utf8(name)) return wxString::FromUTF8(name.data(), name.size());
    // Text that is not valid UTF-8 is rebuilt from what next_code_point yields, so FromUTF8 gets
    // re-encoded text rather than the raw bytes.
    std::string fixed;
    for (size_t i = 0; i < name.size();)
        platform::append_utf8(fixed, platform::next_code_point(name, i));
    return wxString::FromUTF8(fixed);
}

wxString format_size_short(int64_t size, bool bytes_word) {
    if (size < 0) return {};
    if (size < 1000)
        return wxString::Format(bytes_word ? "%lld bytes" : "%lld", static_cast<long long>(size));
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double v = static_cast<double>(size);
    int unit = -1;
    // Each step divides by 1024 but tests against 1000, so 1000 to 1023 bytes already become "0.97
    // KB". The loop stops at TB; above that the integer part can pass three digits, and 2^50 bytes
    // shows "1,024 TB".
    while (v >= 1000 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    const uint64_t whole = static_cast<uint64_t>(v);
    const int int_digits = whole >= 100 ? 3 : (whole >= 10 ? 2 : 1);
    // Three significant digits in all, and the fraction is truncated: 1536 bytes gives v 1.5, one
    // integer digit and two decimals, shown as "1.50 KB".
    int decimals = whole >= 1000 ? 0 : 3 - int_digits;
    wxString text = group_thousands(whole);
    if (decimals > 0) {
        const double scale = std::pow(10.0, decimals);
        const uint64_t frac = static_cast<uint64_t>((v - static_cast<double>(whole)) * scale);
        text += decimal_point() + wxString::Format("%0*llu", decimals, static_cast<unsigned long long>(frac));
    }
    return text + " " + units[unit];
}

wxString format_size_full(int64_t size) {
    if (size < 0) return {};
    return group_thousands(static_cast<uint64_t>(size)) + " bytes";
}

wxString format_time(int64_t time, const TimeFormat& fmt, time_t now) {
    // Both sentinels, unknown and the parent's all-ones, give empty text before any conversion.
    if (time == 0 || time == fs::kTimeAllOnes) return {};
    tm t{};
    if (!broken_down(time, fmt.utc, &t)) return {};
    if (!fmt.today_yesterday) return strftime_text("%c", t);
    tm today{};
    wxString date;
    if (broken_down(now, fmt.utc, &today)) {
        // The difference counts whole civil days, so the day boundary follows local time or UTC as
        // fmt says. A difference of -1, 0 or 1 picks element 0, 1 or 2 of the translated list.
        const int64_t diff = day_number(t) - day_number(today);
        if (diff >= -1 && diff <= 1)
            date = engine::list_element(engine::translate_text(wxTRANSLATE("Yesterday|Today|Tomorrow")),
                                        diff + 1);
    }
    // Any other day, or a failure to convert now, falls back to the locale's date.
    if (date.empty()) date = strftime_text("%x", t);
    return date + " " + strftime_text("%X", t);
}

wxString attribute_letters(const fs::FSEntry& e) {
    wxString out;
    if (e.unix_layout) {
        if (e.mode & 0400) out += 'R';
        if (e.mode & 0200) out += 'W';
        if (e.mode & 0100) out += 'X';
        if (!e.name.empty() && e.name[0] == '.' && e.name != "..") out += 'H';
        return out;
    }
    if (e.attributes & fs::kAttrReadOnly) out += 'R';
    if (e.attributes & fs::kAttrHidden) out += 'H';
    if (e.attributes & fs::kAttrSystem) out += 'S';
    if (e.attributes & fs::kAttrArchive) out += 'A';
    if (e.attributes & fs::kAttrTemporary) out += 'P';
    return out;
}

wxString column_heading(int kind) {
    return engine::list_element(engine::catalogue_text(engine::kMsgFileColumns), kind);
}

wxString sort_heading(int kind, uint32_t sort_flags) {
    const wxString heading = column_heading(kind);
    // Only the Name column changes its heading, and only under the extension order.
    if (kind == kColName && sort_order(sort_flags) == kSortExt)
        return wxString::Format(_("%s (by extension)"), heading);
    return heading;
}

uint32_t column_sort_order(int kind) {
    switch (kind) {
    case kColName:
        // Clicking Name chooses the extension order; sort_order_column maps both name orders back
        // to this column.
        return kSortExt;
    case kColSize:
        return kSortSize;
    case kColCreated:
        return kSortCreate;
    case kColModified:
        return kSortTime;
    case kColType:
        return kSortType;
    default:
        return 0;
    }
}

int sort_order_column(uint32_t order) {
    switch (order) {
    case kSortName:
    case kSortExt:
        return kColName;
    case kSortSize:
        return kColSize;
    case kSortCreate:
        return kColCreated;
    case kSortTime:
        return kColModified;
    case kSortType:
        return kColType;
    default:
        return -1;
    }
}

wxString item_label(const PaneItem& item, const CellOptions& opt) {
    wxString name = display_name(item.name());
    if (item.is_parent()) return name;
    if (item.is_folder()) {
        if (opt.folder_upcase) name = name.Upper();
        if (opt.folder_brackets) name = "[" + name + "]";
        return name;
    }
    if (!opt.show_known_ext && opt.known_extension) {
        const std::string_view ext = name_extension(item.name());
        // The extension is hidden only when it is longer than a bare dot and shorter than the
        // whole name. The callback is asked only after these checks pass.
        if (ext.size() > 1 && ext.size() < item.name().size() && opt.known_extension(ext))
            return display_name(std::string_view(item.name()).substr(0, item.name().size() - ext.size()));
    }
    return name;
}

wxString cell_text(const PaneItem& item, int kind, const CellOptions& opt) {
    switch (kind) {
    case kColName:
        return item_label(item, opt);
    case kColSize:
        if (!has_size_word(item)) return engine::catalogue_text(item.is_parent() ? engine::kMsgUpDir : engine::kMsgSubDir);
        // size_format 0 shows the raw count without grouping. Any other value shows the short form
        // without " bytes".
        if (opt.size_format == 0) return wxString::Format("%lld", static_cast<long long>(item.entry.size));
        return format_size_short(item.entry.size, false);
    case kColCreated:
        return item.is_parent() ? wxString() : format_time(item.entry.ctime, opt.time, opt.now);
    case kColModified:
        return item.is_parent() ? wxString() : format_time(modified_time(item, opt), opt.time, opt.now);
    case kColAttr:
        return item.is_parent() ? wxString() : attribute_letters(item.entry);
    case kColLinkTime:
        return item.pe_link_time ? format_time(item.pe_link_time, opt.time, opt.now) : wxString();
    case kColVersion:
        return wxString::FromUTF8(item.pe_version);
    case kColType:
        return item.is_parent() ? wxString() : wxString::FromUTF8(item.type_text);
    default:
        return {};
    }
}

wxString selection_status(int64_t bytes, int64_t files, int64_t folders) {
    const wxString list = engine::catalogue_text(engine::kMsgSelectionStatus);
    const wxString format = engine::list_element(list, 0);
    const wxString file_word = engine::list_element(list, files == 1 ? 1 : 2);
    const wxString folder_word = engine::list_element(list, folders == 1 ? 3 : 4);
    // The format's %c joins the folder part; without folders the text ends there.
    const int cut = format.Find("%c");
    const wxString head = cut == wxNOT_FOUND ? format : format.Left(cut);
    // The head receives the size, the file count and the file word, in that order. Mid(cut + 2)
    // skips the two characters of "%c", so the tail's placeholders get the folder count and the
    // folder word.
    wxString text = wxString::Format(head, format_size_short(bytes), static_cast<int>(files), file_word);
    if (folders > 0 && cut != wxNOT_FOUND)
        text += " " + wxString::Format(format.Mid(cut + 2), static_cast<int>(folders), folder_word);
    return text;
}

wxString focus_status(const PaneItem& item, const CellOptions& opt) {
    if (item.is_parent()) return {};
    wxString size;
    if (has_size_word(item))
        size = opt.size_format == 0 ? format_size_short(item.entry.size) : format_size_full(item.entry.size);
    return display_name(item.name()) + "\t" + size + "\t" +
           format_time(modified_time(item, opt), opt.time, opt.now);
}

wxString item_description(const PaneItem& item, const CellOptions& opt) {
    const wxString labels = engine::catalogue_text(engine::kMsgSizeAndTimeLabels);
    wxString text = display_name(item.name());
    if (has_size_word(item))
        text += "\n" + engine::list_element(labels, 0) + ": " + format_size_full(item.entry.size);
    const int64_t created = item.entry.ctime, modified = item.entry.mtime;
    // The parent entry gets no time lines, and a time of 0 is left out rather than shown empty.
    if (!item.is_parent()) {
        if (created)
            text += "\n" + engine::list_element(labels, 1) + ": " + format_time(created, opt.time, opt.now);
        if (modified)
            text += "\n" + engine::list_element(labels, 2) + ": " + format_time(modified, opt.time, opt.now);
    }
    return text;
}

wxString timing_text(const wxString& operation, int64_t ms) {
    // Up to 1000 ms the text counts milliseconds. Above a minute it shows minutes and seconds, so
    // 125000 ms gives "2 min. 5 sec.". In between it shows whole seconds, truncated, so 1999 ms
    // gives "1 sec.".
    if (ms <= 1000) return wxString::Format(_("%s operation took %d ms"), operation, static_cast<int>(ms));
    if (ms > 60000) {
        const int64_t sec = ms / 1000;
        return wxString::Format(_("%s operation took %d min. %d sec."), operation, static_cast<int>(sec / 60),
                                static_cast<int>(sec % 60));
    }
    return wxString::Format(_("%s operation took %d sec."), operation, static_cast<int>(ms / 1000));
}

} // namespace tp::panes
