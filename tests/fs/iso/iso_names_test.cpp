/*
 * Tests the pure naming functions behind the ISO 9660 writer on literal inputs, with no image or
 * tool involved. They cover host names turned into ISO identifiers, duplicate identifiers
 * renumbered among siblings, the order of folder entries, Joliet names shortened to 64 UTF-16
 * units and made unique, and the layout of a TRANS.TBL line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fs/iso/iso_names.h"

namespace tp::fs::iso {
namespace {

// The cases show the rules. Letters are upper-cased and '-' becomes '_'. The base is cut to 8
// characters and the extension to 3 ("photo.jpeg" gives "PHOTO.JPE"). Only the last dot survives
// ("archive.tar.gz" gives "ARCHIVE_.GZ"). A file always gets a dot and ";1" ("README." and
// ".BAS"). A folder gets no version.
TEST(IsoNames, Identifiers) {
    struct Case {
        const char* name;
        bool dir;
        const char* id;
    } cases[] = {
        {"report-2009.txt", false, "REPORT_2.TXT;1"},
        {"README", false, "README.;1"},
        {"my docs", true, "MY_DOCS"},
        {"a.b", true, "A.B"},
        {"archive.tar.gz", false, "ARCHIVE_.GZ;1"},
        {"photo.jpeg", false, "PHOTO.JPE;1"},
        {".bashrc", false, ".BAS;1"},
        {"\xC3\xBC" "ber.txt", false, "\x81" "BER.TXT;1"}, // code page 437, not upper-cased
        {"\xE2\x82\xAC.txt", false, "_.TXT;1"},             // not in code page 437
    };
    // Streaming the host name makes the failing case identifiable in the output.
    for (const Case& c : cases) EXPECT_EQ(iso_identifier(c.name, c.dir), c.id) << c.name;
}

// The first of a group keeps its identifier; later duplicates get a three-digit counter in place
// of the base's tail. The comparison ignores case, so "report_2.txt;1" collides, takes the next
// number (001) and keeps its own case.
TEST(IsoNames, RenumberingKeepsTheFirstAndNumbersTheRest) {
    std::vector<std::string> ids = {"REPORT_2.TXT;1", "REPORT_2.TXT;1", "report_2.txt;1", "OTHER.TXT;1"};
    iso_make_unique(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"REPORT_2.TXT;1", "REPOR000.TXT;1", "repor001.txt;1", "OTHER.TXT;1"}));

    // Short bases get the digits after their fifth character at most, so the identifier stays valid.
    ids = {"A.TXT;1", "A.TXT;1", "README.;1", "README.;1", "DOCS", "DOCS"};
    iso_make_unique(ids);
    // The counter starts at 000 for each base. A folder identifier such as "DOCS" has no dot or
    // version, so the digits are simply appended.
    EXPECT_EQ(ids, (std::vector<std::string>{"A.TXT;1", "A000.TXT;1", "README.;1", "READM000.;1", "DOCS", "DOCS000"}));

    // A number a sibling already carries, or a reserved name, is never handed out.
    ids = {"REPORT_2.TXT;1", "REPORT_2.TXT;1", "REPOR000.TXT;1", "TRANS.TBL;1"};
    // The second argument lists taken identifiers. "TRANS.TBL;1" is renumbered as if a sibling
    // held it, and the existing "REPOR000" pushes the duplicate on to 001.
    iso_make_unique(ids, {"TRANS.TBL;1"});
    EXPECT_EQ(ids, (std::vector<std::string>{"REPORT_2.TXT;1", "REPOR001.TXT;1", "REPOR000.TXT;1", "TRANS000.TBL;1"}));
}

// Of the 1500 copies, index 0 keeps the name and indices 1..1000 take 000..999. Index 1001 needs
// four digits, so the base shrinks to "LONG". Every identifier stays within 8 + 1 + 3 + 2 = 14
// characters.
TEST(IsoNames, ManyDuplicatesStayUnique) {
    std::vector<std::string> ids(1500, "LONGNAME.DAT;1");
    iso_make_unique(ids);
    std::set<std::string> seen(ids.begin(), ids.end());
    EXPECT_EQ(seen.size(), ids.size());
    EXPECT_EQ(ids[1000], "LONGN999.DAT;1");
    EXPECT_EQ(ids[1001], "LONG1000.DAT;1");
    for (const auto& id : ids) EXPECT_LE(id.size(), 14u);
}

// The order ignores case ("c" before "Zeta"), and '_' sorts after letters. Because std::sort is
// not stable, the expected "A.txt" before "a.txt" requires iso_name_less to order that pair
// strictly.
TEST(IsoNames, FolderOrder) {
    std::vector<std::string> names = {"_hidden", "b.txt", "A.txt", "a.txt", "_a", "Zeta", "c"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return iso_name_less(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "c", "Zeta", "_a", "_hidden"}));
}

// A name of exactly 64 units is returned whole and reported as not cut.
TEST(IsoNames, JolietShortening) {
    bool cut = false;
    std::string short_name(64, 'x');
    EXPECT_EQ(joliet_name(short_name, &cut).size(), 64u);
    EXPECT_FALSE(cut);

    // The 107-character name keeps its last extension ".gz" and drops ".tar". The base is cut to
    // 61 units, so 61 + 3 = 64.
    std::string long_name = std::string(100, 'n') + ".tar.gz";
    std::u16string j = joliet_name(long_name, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(j, std::u16string(61, u'n') + u".gz");

    // No usable extension: the name is cut; a surrogate pair is never split.
    std::string emoji;
    // 40 emoji take 80 units, and a cut at 64 falls between pairs. With a leading "a", 65 would
    // split a pair, so the name stops at 63 and ends on a low surrogate.
    for (int i = 0; i < 40; ++i) emoji += "\xF0\x9F\x98\x80"; // U+1F600, two units each
    j = joliet_name(emoji, &cut);
    EXPECT_EQ(j.size(), 64u);
    j = joliet_name("a" + emoji, &cut);
    EXPECT_EQ(j.size(), 63u);
    EXPECT_TRUE(j.back() >= 0xDC00 && j.back() < 0xE000);

    // All three names shorten to the same 60 'q' + ".txt". Uniqueness inserts "~1" and "~2" before
    // the extension and takes two units from the base to stay at 64.
    std::vector<std::u16string> names = {joliet_name(std::string(70, 'q') + ".txt", &cut),
                                         joliet_name(std::string(71, 'q') + ".txt", &cut),
                                         joliet_name(std::string(72, 'q') + ".txt", &cut)};
    joliet_make_unique(names, {true, true, true});
    EXPECT_EQ(names[0], std::u16string(60, u'q') + u".txt");
    EXPECT_EQ(names[1], std::u16string(58, u'q') + u"~1.txt");
    EXPECT_EQ(names[2], std::u16string(58, u'q') + u"~2.txt");
    // From these two cases, ";1" is appended to a name holding ';' and not to a plain one.
    EXPECT_EQ(joliet_identifier(u"a;b"), u"a;b;1");
    EXPECT_EQ(joliet_identifier(u"plain.txt"), u"plain.txt");
}

// The line is laid out as the type letter, a space, and the identifier padded to 40 columns. Then
// come a tab at index 40, the host name and '\n'. That gives 42 fixed bytes plus the 15 of the
// name.
TEST(IsoNames, TransTblLine) {
    std::string line = trans_tbl_line(false, "REPORT_2.TXT;1", "report-2009.txt");
    EXPECT_EQ(line.size(), 42u + 15u);
    EXPECT_EQ(line.substr(0, 16), "F REPORT_2.TXT;1");
    EXPECT_EQ(line[40], '\t');
    EXPECT_EQ(line.substr(41), "report-2009.txt\n");
    EXPECT_EQ(trans_tbl_line(true, "MY_DOCS", "my docs").substr(0, 9), "D MY_DOCS");
}

} // namespace
} // namespace tp::fs::iso
