// FTP listing lines of real servers, read with the time zone fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fs/ftp_listing.h"

using namespace tp::fs;

namespace {

// Runs the tests of this file in a fixed zone (dates of LIST lines are local time).
class FtpListing : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        had_ = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved_;
    bool had_ = false;
};

// Converts a wall-clock time in the fixed zone to Unix time. tm_isdst = -1 lets mktime decide from
// the date whether summer time applies, so March and June dates each get their own offset.
int64_t local(int y, int mo, int d, int h, int mi) {
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// timegm reads the fields as UTC, independent of TZ, matching how the MLSD cases expect modify
// facts to be read.
int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

// One listing line and what it must yield. Formats without a date or without permission bits use 0
// in mtime or mode to skip that check.
struct Case {
    const char* server;
    const char* line;
    const char* name;
    bool folder;
    int64_t size;
    int64_t mtime; // 0: not checked
    uint32_t mode; // permission bits, 0: not checked
    bool link = false;
    const char* target = "";
};

} // namespace

TEST_F(FtpListing, ReadsTheForms) {
    // Year-less LIST dates resolve against this moment, so "Mar 01 09:05" and "Jun 10 08:00" fall
    // in 2024. In the table, "rwsr-x--T" gives 04000 (s) + 01000 (T) + 0700 + 050 = 05750; the
    // size 9876543210 needs more than 32 bits. DOS "12:15AM" is hour 0 and "12:30PM" hour 12, with
    // two-digit years 00 and 99 becoming 2000 and 1999. VMS drops ";1" and a ".DIR" suffix that
    // marks a folder, and EPLF takes m as Unix time and "/" as a folder.
    const int64_t now = local(2024, 6, 15, 12, 0);
    const Case cases[] = {
        {"vsftpd", "-rw-r--r--    1 1000     1000         1234 Mar 01 09:05 notes.txt", "notes.txt", false, 1234,
         local(2024, 3, 1, 9, 5), 0644},
        {"vsftpd", "drwxr-xr-x    2 1000     1000         4096 Jan 02  2019 old dir", "old dir", true, 0,
         local(2019, 1, 2, 0, 0), 0755},
        {"vsftpd", "lrwxrwxrwx    1 0        0               7 Jun 10 08:00 latest -> a/b/c", "latest", false, 7,
         local(2024, 6, 10, 8, 0), 0777, true, "a/b/c"},
        {"pyftpdlib", "-rwsr-x--T   1 owner    group    9876543210 Dec 31  2023 big.iso", "big.iso", false,
         9876543210, local(2023, 12, 31, 0, 0), 05750},
        {"ProFTPD", "drwxr-x---   3 ftp      ftp          4096 Feb 29 23:59 leap", "leap", true, 0,
         local(2024, 2, 29, 23, 59), 0750},
        {"no group", "-rw-------  1 user 42 Jun  1 10:10 two  spaces ", "two  spaces ", false, 42,
         local(2024, 6, 1, 10, 10), 0600},
        {"folder word", "drwxrwxrwx   folder        0 Jun  1 10:10 Shared", "Shared", true, 0, 0, 0777},
        {"IIS DOS", "04-27-00  09:09PM       <DIR>          licensed", "licensed", true, 0,
         local(2000, 4, 27, 21, 9), 0},
        {"IIS DOS", "11-02-99  12:15AM                  589 readme.htm", "readme.htm", false, 589,
         local(1999, 11, 2, 0, 15), 0},
        {"IIS DOS", "01-05-2021  12:30PM              1024 noon file.bin", "noon file.bin", false, 1024,
         local(2021, 1, 5, 12, 30), 0},
        {"EPLF", "+i8388621.29609,m824255902,/,\tdev", "dev", true, 0, 824255902, 0},
        {"EPLF", "+i8388621.44468,m839956783,r,s10376,\tRFCEPLF", "RFCEPLF", false, 10376, 839956783, 0},
        {"VMS", "CII-MANUAL.TEX;1  213/216  29-JAN-1996 03:33:12  [ANONYMOU,ANONYMOUS]   (RWED,RWED,,)",
         "CII-MANUAL.TEX", false, 213, local(1996, 1, 29, 3, 33), 0},
        {"VMS", "SUBDIR.DIR;1           1  12-FEB-2001 14:05  [SYSTEM]  (RWE,RWE,RE,RE)", "SUBDIR", true, 0,
         local(2001, 2, 12, 14, 5), 0},
        {"VMS with digit", "2024REPORT.TXT;3  7  01-MAR-2024 10:00", "2024REPORT.TXT", false, 7,
         local(2024, 3, 1, 10, 0), 0},
    };
    // SCOPED_TRACE tags any failure with the server and line. The ASSERT ends the whole test at
    // the first line that fails to parse.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + ": " + c.line);
        FtpListEntry e;
        ASSERT_TRUE(parse_list_line(c.line, now, &e));
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.folder, c.folder);
        EXPECT_EQ(e.size, c.size);
        if (c.mtime) {
            EXPECT_EQ(e.mtime, c.mtime);
        }
        if (c.mode) {
            EXPECT_EQ(e.mode, c.mode);
        }
        EXPECT_EQ(e.link, c.link);
        EXPECT_EQ(e.link_target, c.target);
    }
}

TEST_F(FtpListing, SkipsWhatIsNoEntry) {
    const int64_t now = local(2024, 6, 15, 12, 0);
    // Each of these must be rejected. "total 12" is the ls summary, "Foo" is no month, "9" is
    // neither a time nor a year, and a line ending right after the time has an empty name.
    const char* lines[] = {
        "total 12",
        "",
        "x",
        "-rw-r--r--    1 u g 12 Foo 01 09:05 no month",
        "-rw-r--r--    1 u g 12 Mar 01 9 short year field",
        "VMS.TXT;1  7  01-XYZ-2024 10:00",          // no month name
        "13-45-00  09:09PM  <DIR>  bad month",      // month 13
        "04-27-00  09:09  <DIR>  no half of day",
        "+i1,m2\tno kind",
        "-rw-r--r--    1 u g 12 Mar 01 09:05 ",       // no name
        "garbage line \x01\x02",
    };
    for (const char* line : lines) {
        FtpListEntry e;
        EXPECT_FALSE(parse_list_line(line, now, &e)) << line;
    }
    // A name past 255 bytes yields no entry, whatever the line's length; 255 bytes are taken.
    FtpListEntry e;
    // The prefix ends with the separating space, so everything appended is the name.
    std::string prefix = "-rw-r--r--    1 u g 12 Mar 01 09:05 ";
    EXPECT_TRUE(parse_list_line(prefix + std::string(255, 'n'), now, &e));
    EXPECT_EQ(e.name.size(), 255u);
    EXPECT_FALSE(parse_list_line(prefix + std::string(256, 'n'), now, &e));
    // A megabyte-long name is rejected too rather than cut down to 255 bytes.
    EXPECT_FALSE(parse_list_line(prefix + std::string(1 << 20, 'n'), now, &e));
}

TEST_F(FtpListing, ChoosesTheYearOfRecentDates) {
    // A date without a year lies less than 350 days before now, or after it.
    const int64_t now = local(2024, 6, 15, 12, 0);
    FtpListEntry e;
    // Wraps the date into a minimal LIST line named "f". A failed parse returns -1 instead of a
    // stale mtime left from an earlier call.
    auto parse = [&](const std::string& date) {
        return parse_list_line("-rw-r--r-- 1 u g 1 " + date + " f", now, &e) ? e.mtime : -1;
    };
    EXPECT_EQ(parse("Jun 15 11:00"), local(2024, 6, 15, 11, 0));
    EXPECT_EQ(parse("Dec 31 23:00"), local(2023, 12, 31, 23, 0)); // 167 days back beats the future
    // The boundary: exactly 350 days before now is too old; a minute later is recent.
    const int64_t edge = now - 30240000;
    time_t t = edge;
    struct tm tm;
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%b %d %H:%M", &tm);
    // Exactly 350 days back counts as too old, so the parser places the date a year later, in the
    // future.
    EXPECT_EQ(parse(text), local(tm.tm_year + 1900 + 1, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min));
    t = edge + 60;
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%b %d %H:%M", &tm);
    // One minute later it counts as recent and keeps its own year, equal to the instant itself.
    EXPECT_EQ(parse(text), edge + 60);
}

// Facts come before "; " and the name after the single space, so a trailing space stays in the
// name. Fact keys match without regard to case ("Type", "Modify"), and the fraction ".123" is
// dropped. Current and parent entries, lines without a type and lines without facts are rejected.
// A UNIX.mode that isn't octal leaves mode 0 but still yields the entry, and both symlink forms
// set link without making a folder.
TEST_F(FtpListing, ReadsMlsd) {
    struct {
        const char* line;
        bool ok;
        const char* name;
        bool folder;
        int64_t size;
        int64_t mtime;
        uint32_t mode;
        bool link;
    } cases[] = {
        {"type=file;size=1234;modify=20240301090500;UNIX.mode=0640; notes.txt", true, "notes.txt", false, 1234,
         utc(2024, 3, 1, 9, 5, 0), 0640, false},
        {"Type=dir;Modify=19991231235959.123;Perm=el; with space ", true, "with space ", true, 0,
         utc(1999, 12, 31, 23, 59, 59), 0, false},
        {"type=OS.unix=symlink;size=7;modify=20240101000000; link", true, "link", false, 7, utc(2024, 1, 1, 0, 0, 0),
         0, true},
        {"type=OS.unix=slink:/etc;modify=20240101000000; etc", true, "etc", false, 0, utc(2024, 1, 1, 0, 0, 0), 0,
         true},
        {"type=cdir;modify=20240101000000; .", false, "", false, 0, 0, 0, false},
        {"type=pdir;modify=20240101000000; ..", false, "", false, 0, 0, 0, false},
        {"size=12; no type", false, "", false, 0, 0, 0, false},
        {"no facts at all", false, "", false, 0, 0, 0, false},
        {"type=file;UNIX.mode=99999; badmode", true, "badmode", false, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FtpListEntry e;
        // Only accepted lines have their fields checked.
        ASSERT_EQ(parse_mlsd_line(c.line, &e), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.folder, c.folder);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.mtime, c.mtime);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(e.link, c.link);
    }
}
