/*
 * Turns the lines of an FTP folder listing into FtpListEntry values. parse_list_line strips the
 * line ending and hands the line to the first entry of kForms whose test fits (EPLF, unix long
 * listing, VMS, MS-DOS/IIS); that form alone decides, so a line it fails to parse is not offered
 * to later forms. parse_mlsd_line reads MLSD lines of the form "facts name" on its own. The
 * parsers share fields_of, which keeps each field's offset so a name can be taken as the rest of
 * the line with its inner blanks. Times are built in local time through mktime, except MLSD's
 * modify fact, which goes through timegm as UTC.
 */
#include "fs/ftp_listing.h"

#include <cctype>
#include <ctime>
#include <vector>

namespace tp::fs {

namespace {

// The values stored in FtpListEntry::type for the three common kinds; unix_type_of returns further
// codes for the other unix type letters.
constexpr uint32_t kTypeFolder = 0x4000, kTypeFile = 0x8000, kTypeLink = 0xA000;
// recent_date accepts a candidate year once the date is later than now minus this many seconds
// (350 × 86400).
constexpr int64_t kRecentWindow = 30240000; // 350 days: a unix listing's "recent" dates

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The fields of a line separated by runs of blanks, with where each begins.
struct Field {
    std::string_view text;
    size_t begin;
};

// A line of blanks only, or an empty one, yields no fields, and leading or trailing blanks never
// make empty fields. Example: "  ab  c" gives {"ab", 2} and {"c", 6}.
std::vector<Field> fields_of(std::string_view line) {
    std::vector<Field> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        out.push_back({line.substr(start, i - start), start});
    }
    return out;
}

// A whole decimal number (false for anything else, and for values past 2^62).
bool to_number(std::string_view s, int64_t* out) {
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        // Refusing once v passes 2^58 keeps v * 10 + 9 under 2^62, so the int64_t never overflows;
        // signs, blanks and dots make the whole text fail.
        if (!is_digit(c) || v > (int64_t{1} << 58)) return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// "jan" .. "dec" in any case: 0 .. 11, or -1.
int month_of(std::string_view s) {
    // The input is lowered and compared with the lowercase table, so "MAR", "Mar" and "mar" all
    // give 2; any other length gives -1 at once.
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) return -1;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && std::tolower(static_cast<unsigned char>(s[static_cast<size_t>(k)])) == kMonths[m][k];
        if (same) return m;
    }
    return -1;
}

// month is 0-based as in struct tm. tm_isdst = -1 lets mktime decide whether summer time applies
// on that date; mktime also normalizes out-of-range fields, and answers -1 when the time cannot be
// represented.
int64_t local_time(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

// UTC counterpart of local_time for MLSD's modify fact; timegm applies no zone and no summer time.
int64_t utc_time(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

// Every parser checks this before it fills the entry's name.
bool name_fits(std::string_view name) {
    return !name.empty() && name.size() <= kFtpNameMax;
}

// "HH:MM" with one or two hour digits.
bool parse_clock(std::string_view s, int* hour, int* minute) {
    // The colon must sit at index 1 or 2 with at least two characters after it; only those two are
    // read, so trailing text is allowed: "09:09PM" gives 9:09 (parse_dos reads the PM itself) and
    // VMS's "03:33:12" gives 3:33 with the seconds dropped.
    size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || s.size() < colon + 3) return false;
    int64_t h, m;
    if (!to_number(s.substr(0, colon), &h) || !to_number(s.substr(colon + 1, 2), &m)) return false;
    if (h > 23 || m > 59) return false;
    *hour = static_cast<int>(h);
    *minute = static_cast<int>(m);
    return true;
}

// ---- "+" facts (EPLF): "+i8388621.29609,m824255902,/,\tdev"
bool parse_eplf(std::string_view line, int64_t, FtpListEntry* out) {
    // The facts run from after the leading '+' to the first tab; the name is everything after that
    // tab, blanks included.
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view facts = line.substr(1, tab - 1);
    std::string_view name = line.substr(tab + 1);
    if (!name_fits(name)) return false;
    bool kind_known = false;
    size_t i = 0;
    // The <= lets the fact after the last comma be read too; a trailing comma then yields an empty
    // fact, which is skipped, and i ends past the end.
    while (i <= facts.size()) {
        size_t comma = facts.find(',', i);
        if (comma == std::string_view::npos) comma = facts.size();
        std::string_view fact = facts.substr(i, comma - i);
        i = comma + 1;
        if (fact.empty()) continue;
        int64_t v;
        switch (fact[0]) {
        case '/':
            out->folder = true;
            kind_known = true;
            break;
        case 'r':
            out->folder = false;
            kind_known = true;
            break;
        case 's':
            if (to_number(fact.substr(1), &v)) out->size = v;
            break;
        case 'm':
            // The m fact is stored as given, as seconds since the epoch with no zone applied.
            if (to_number(fact.substr(1), &v)) out->mtime = v;
            break;
        default: // "i" identifiers and facts this reader does not know
            break;
        }
    }
    // A line naming neither '/' nor 'r' is refused, so an accepted entry is always a folder or a
    // plain file.
    if (!kind_known) return false;
    out->name = std::string(name);
    out->type = out->folder ? kTypeFolder : kTypeFile;
    if (out->folder) out->size = 0;
    return true;
}

// ---- unix long listing: "drwxr-xr-x   2 user  group   4096 Mar  1 12:00 name"
uint32_t unix_mode_bits(std::string_view perms) {
    // perms[0] is the type letter and characters 1 to 9 the rwx triplets. Any letter but '-', 'S'
    // or 'T' sets its bit, so 's' and 't' count as execute while 'S' and 'T' do not; positions 3,
    // 6 and 9 also give the set-user, set-group and sticky bits. Example: "drwsr-xr-T" gives 0754
    // | 04000 | 01000 = 05754.
    uint32_t mode = 0;
    if (perms.size() < 10) return 0;
    static const uint32_t kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
    for (size_t i = 0; i < 9; ++i) {
        char c = perms[i + 1];
        if (c != '-' && c != 'S' && c != 'T') mode |= kBits[i];
    }
    auto special = [&](size_t pos, uint32_t bit) {
        char c = perms[pos];
        if (c == 's' || c == 'S' || c == 't' || c == 'T') mode |= bit;
    };
    special(3, 04000);
    special(6, 02000);
    special(9, 01000);
    return mode;
}

// Letters not listed, '-' among them, give kTypeFile.
uint32_t unix_type_of(char c) {
    switch (c) {
    case 'd': return kTypeFolder;
    case 'l': return kTypeLink;
    case 'b': return 0x6000;
    case 'c': return 0x2000;
    case 'p': return 0x1000;
    case 's': return 0xC000;
    default: return kTypeFile;
    }
}

// The year of a date given without one: the first year from last year on (up to 99 years ahead)
// for which the date lies less than 350 days before `now`, or after it.
int64_t recent_date(int month, int day, int hour, int minute, int64_t now) {
    time_t t = static_cast<time_t>(now);
    struct tm tm;
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    // Example with now on 1 March 2024: "Dec 5" first tries 2023, which is later than now minus
    // 350 days (mid-March 2023), so 2023 is taken; "Mar 10" of 2023 falls before that bound, so
    // 2024 is taken, a few days after now.
    for (int y = year - 1; y <= year + 99; ++y) {
        int64_t when = local_time(y, month, day, hour, minute);
        if (when > now - kRecentWindow) return when;
    }
    // Reached only when no year up to 99 ahead passed the test.
    return local_time(year, month, day, hour, minute);
}

bool parse_unix(std::string_view line, int64_t now, FtpListEntry* out) {
    std::vector<Field> f = fields_of(line);
    size_t i = 1; // the permissions
    if (f.size() < 2) return false;
    // The link count and the owner; a six-letter word beginning with "f" in place of the count
    // ("folder" of some servers) has no owner after it.
    bool no_owner = f[1].text.size() == 6 && (f[1].text[0] == 'f' || f[1].text[0] == 'F');
    i += no_owner ? 1 : 2;
    int64_t size = 0;
    int month = -1;
    // Scans forward to the first month name; each field passed overwrites size with its number, or
    // 0 when it is not one, so the size is the field just before the month. Example: after "user",
    // the fields "group", "4096", "Mar" leave size 4096 and month 2.
    for (; i < f.size(); ++i) {
        month = month_of(f[i].text);
        if (month >= 0) break;
        int64_t v;
        size = to_number(f[i].text, &v) ? v : 0;
    }
    // Needs the day and the time-or-year field after the month.
    if (month < 0 || i + 3 > f.size()) return false;
    int64_t day;
    if (!to_number(f[i + 1].text, &day) || day < 1 || day > 31) return false;
    const Field& when = f[i + 2];
    int hour = 0, minute = 0;
    int64_t mtime;
    // An "HH:MM" field means a date within about the last year, whose year recent_date chooses;
    // otherwise a year of at least four digits between 1900 and 9999 gives midnight local time,
    // and anything shorter refuses the line.
    if (parse_clock(when.text, &hour, &minute)) {
        mtime = recent_date(month, static_cast<int>(day), hour, minute, now);
    } else if (when.text.size() >= 4) {
        int64_t year;
        if (!to_number(when.text, &year) || year < 1900 || year > 9999) return false;
        mtime = local_time(static_cast<int>(year), month, static_cast<int>(day), 0, 0);
    } else {
        return false;
    }
    // Only the first blank after the time-or-year field is skipped, so further leading blanks stay
    // in the name; a line ending at that field puts name_begin past the end and is refused.
    size_t name_begin = when.begin + when.text.size() + 1;
    if (name_begin > line.size()) return false;
    std::string_view name = line.substr(name_begin);
    // When the line's second character is a blank or '[', three more blanks before the name are
    // dropped, unless the name is nothing but those blanks.
    if ((line[1] == ' ' || line[1] == '[') && name.size() > 3 && name.substr(0, 3) == "   ") name.remove_prefix(3);
    out->type = unix_type_of(line[0]);
    // Only links are split, at the first " -> "; a link line without one keeps its whole name and
    // an empty target, and a non-link keeps " -> " in its name.
    if (out->type == kTypeLink) {
        size_t arrow = name.find(" -> ");
        if (arrow != std::string_view::npos) {
            out->link_target = std::string(name.substr(arrow + 4));
            name = name.substr(0, arrow);
        }
        out->link = true;
    }
    if (!name_fits(name)) return false;
    out->name = std::string(name);
    out->folder = out->type == kTypeFolder;
    out->size = out->folder ? 0 : size;
    out->mtime = mtime;
    out->mode = unix_mode_bits(f[0].text);
    return true;
}

// ---- VMS: "CII-MANUAL.TEX;1  213/216  29-JAN-1996 03:33:12  [ANONYMOU,ANONYMOUS]  (RWED,RWED,,)"
bool parse_vms(std::string_view line, int64_t, FtpListEntry* out) {
    // has_semicolon guarantees a ';' here. The name is the text before it, so the version is
    // dropped; from the ';' on, f[0] is the version, f[1] the size before any '/', f[2] the date,
    // f[3] the clock. Example: the line above gives "CII-MANUAL.TEX", size 213, 29 January 1996
    // 03:33 local time.
    size_t semi = line.find(';');
    std::string_view name = line.substr(0, semi);
    std::vector<Field> f = fields_of(line.substr(semi));
    if (f.size() < 4) return false;
    int64_t size = 0;
    std::string_view size_text = f[1].text.substr(0, f[1].text.find('/'));
    if (!to_number(size_text, &size)) return false;
    std::string_view date = f[2].text;
    size_t d1 = date.find('-'), d2 = date.rfind('-');
    if (d1 == std::string_view::npos || d2 == d1) return false;
    int64_t day, year;
    int month = month_of(date.substr(d1 + 1, d2 - d1 - 1));
    if (month < 0 || !to_number(date.substr(0, d1), &day) || !to_number(date.substr(d2 + 1), &year)) return false;
    int hour, minute;
    if (!parse_clock(f[3].text, &hour, &minute)) return false;
    // Names longer than ".DIR" that end in it (upper case only) are folders and lose the suffix:
    // "DOCS.DIR;1" lists as folder "DOCS".
    bool folder = name.size() > 4 && name.substr(name.size() - 4) == ".DIR";
    if (folder) name.remove_suffix(4);
    if (!name_fits(name)) return false;
    out->name = std::string(name);
    out->folder = folder;
    out->type = folder ? kTypeFolder : kTypeFile;
    out->size = folder ? 0 : size;
    out->mtime = local_time(static_cast<int>(year), month, static_cast<int>(day), hour, minute);
    return true;
}

// ---- MS-DOS / IIS: "04-27-00  09:09PM       <DIR>          licensed"
bool parse_dos(std::string_view line, int64_t, FtpListEntry* out) {
    // Fields: date MM-DD-YY, clock with AM/PM, "<DIR>" or a size, then the name, taken from its
    // offset to the end of the line so inner blanks survive.
    std::vector<Field> f = fields_of(line);
    if (f.size() < 4) return false;
    std::string_view date = f[0].text;
    size_t d1 = date.find('-'), d2 = date.rfind('-');
    if (d1 == std::string_view::npos || d2 == d1) return false;
    int64_t month, day, year;
    if (!to_number(date.substr(0, d1), &month) || !to_number(date.substr(d1 + 1, d2 - d1 - 1), &day) ||
        !to_number(date.substr(d2 + 1), &year) || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Years below 50 become 20xx and others below 1000 become 19xx: "00" gives 2000, "96" gives
    // 1996, while "1996" is kept.
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    std::string_view clock = f[1].text;
    int hour, minute;
    if (!parse_clock(clock, &hour, &minute)) return false;
    size_t colon = clock.find(':');
    // The AM/PM marker follows the two minute digits. 12 AM becomes hour 0 and 12 PM stays 12;
    // "09:09PM" gives 21:09.
    std::string_view half = clock.substr(colon + 3);
    if (half.empty() || (half[0] != 'A' && half[0] != 'P' && half[0] != 'a' && half[0] != 'p')) return false;
    if (hour == 12) hour = 0;
    if (half[0] == 'P' || half[0] == 'p') hour += 12;
    // Any third field starting with '<' counts as a folder; otherwise it must be a plain number.
    bool folder = !f[2].text.empty() && f[2].text[0] == '<';
    int64_t size = 0;
    if (!folder && !to_number(f[2].text, &size)) return false;
    std::string_view name = line.substr(f[3].begin);
    if (!name_fits(name)) return false;
    out->name = std::string(name);
    out->folder = folder;
    out->type = folder ? kTypeFolder : kTypeFile;
    out->size = size;
    out->mtime = local_time(static_cast<int>(year), static_cast<int>(month) - 1, static_cast<int>(day), hour, minute);
    return true;
}

// These tests read line[0] without a length check; parse_list_line calls them only for lines of
// two characters or more.
bool starts_plus(std::string_view line) {
    return line[0] == '+';
}
bool starts_unix_type(std::string_view line) {
    return std::string_view("-bcdlps").find(line[0]) != std::string_view::npos;
}
bool has_semicolon(std::string_view line) {
    return line.find(';') != std::string_view::npos;
}
bool starts_digit(std::string_view line) {
    return is_digit(line[0]);
}

// The forms in the order they are tried: the first whose test fits the line parses it.
struct ListForm {
    bool (*fits)(std::string_view line);
    bool (*parse)(std::string_view line, int64_t now, FtpListEntry* out);
};
// Order matters: a line fitting an earlier test never reaches a later one, so a unix line with ';'
// in its name goes to parse_unix.
const ListForm kForms[] = {
    {starts_plus, parse_eplf},
    {starts_unix_type, parse_unix},
    {has_semicolon, parse_vms},
    {starts_digit, parse_dos},
};

} // namespace

// Trailing CR and LF are stripped first, and what remains must be at least two characters. The
// entry is reset only once a form fits, so a line no test fits, such as a unix "total 12" header,
// answers false with the entry untouched.
bool parse_list_line(std::string_view line, int64_t now, FtpListEntry* out) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.size() <= 1) return false;
    for (const ListForm& form : kForms) {
        if (!form.fits(line)) continue;
        *out = FtpListEntry{};
        return form.parse(line, now, out);
    }
    return false;
}

// The first space ends the facts, so the name may itself contain spaces. Keys and values are
// compared in lower case, but a link target is cut from the value as given.
bool parse_mlsd_line(std::string_view line, FtpListEntry* out) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0) return false;
    std::string_view facts = line.substr(0, space), name = line.substr(space + 1);
    if (!name_fits(name)) return false;
    *out = FtpListEntry{};
    bool typed = false;
    size_t i = 0;
    while (i < facts.size()) {
        size_t semi = facts.find(';', i);
        if (semi == std::string_view::npos) semi = facts.size();
        std::string_view fact = facts.substr(i, semi - i);
        i = semi + 1;
        size_t eq = fact.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(fact.substr(0, eq));
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value(fact.substr(eq + 1));
        std::string lower = value;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "type") {
            // cdir and pdir name the listed folder itself and its parent; they are refused, not
            // listed.
            if (lower == "cdir" || lower == "pdir") return false;
            typed = true;
            if (lower == "dir") {
                out->folder = true;
                out->type = kTypeFolder;
            } else if (lower == "os.unix=symlink" || lower.rfind("os.unix=slink", 0) == 0) {
                out->link = true;
                out->type = kTypeLink;
                size_t colon = value.find(':');
                if (colon != std::string::npos) out->link_target = value.substr(colon + 1);
            } else {
                out->type = kTypeFile;
            }
        } else if (key == "size" || key == "sizd") {
            int64_t v;
            if (to_number(value, &v)) out->size = v;
        } else if (key == "modify") {
            // Reads YYYYMMDDHHMMSS from the first 14 characters as UTC and ignores anything after
            // them: "20240301120000.5" gives 1 March 2024 12:00:00 UTC; a shorter or non-numeric
            // value leaves mtime as reset.
            int64_t v[6];
            if (value.size() >= 14 && to_number(value.substr(0, 4), &v[0]) && to_number(value.substr(4, 2), &v[1]) &&
                to_number(value.substr(6, 2), &v[2]) && to_number(value.substr(8, 2), &v[3]) &&
                to_number(value.substr(10, 2), &v[4]) && to_number(value.substr(12, 2), &v[5]))
                out->mtime = utc_time(static_cast<int>(v[0]), static_cast<int>(v[1]) - 1, static_cast<int>(v[2]),
                                      static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]));
        } else if (key == "unix.mode") {
            // At most six octal digits, masked to the permission and special bits: "0755" gives
            // 0755 and "100644" gives 0644; any other character drops the fact.
            uint32_t mode = 0;
            bool ok = !value.empty() && value.size() <= 6;
            for (char c : value) {
                ok = ok && c >= '0' && c <= '7';
                mode = mode * 8 + static_cast<uint32_t>(c - '0');
            }
            if (ok) out->mode = mode & 07777;
        }
    }
    // A line without a type fact is refused.
    if (!typed) return false;
    if (out->folder) out->size = 0;
    out->name = std::string(name);
    return true;
}

} // namespace tp::fs
