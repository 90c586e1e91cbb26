// Sorting of a pane's listing: every order, its tie-breaks, folders and ".." first, natural order,
// and the toggling of the direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panes/engine/dp_doc.h"
#include "panes/engine/sort_order.h"

using namespace tp::panes;

namespace {

PaneItem file(const std::string& name, int64_t size = 0, int64_t mtime = 0, int64_t ctime = 0) {
    PaneItem i;
    i.entry.unix_layout = true;
    i.entry.mode = tp::fs::kModeRegular | 0644;
    i.entry.name = name;
    i.entry.size = size;
    i.entry.mtime = mtime;
    i.entry.ctime = ctime;
    return i;
}

PaneItem folder(const std::string& name, int64_t mtime = 0, int64_t ctime = 0) {
    PaneItem i = file(name, 0, mtime, ctime);
    i.entry.mode = tp::fs::kModeDirectory | 0755;
    return i;
}

// The parent entry is a folder whose times are all ones, as the reader makes it.
PaneItem parent() {
    PaneItem i = folder("..", tp::fs::kTimeAllOnes, tp::fs::kTimeAllOnes);
    i.parent = true;
    return i;
}

// Type texts come from the callback: the text after the first dot, or the whole name when find
// gives npos (npos+1 wraps to 0), is compared with "txt", so "c" is Binary.
std::vector<std::string> sorted(std::vector<PaneItem> items, uint32_t flags, bool natural = true,
                                bool folder_create = true) {
    CDPDoc doc;
    doc.items() = std::move(items);
    doc.set_sort_flags(flags);
    SortOptions opt;
    opt.natural = natural;
    opt.folder_create = folder_create;
    doc.sort(opt, [](PaneItem& i) {
        i.type_text = i.name().substr(i.name().find('.') + 1) == "txt" ? "Text" : "Binary";
        i.type_known = true;
    });
    std::vector<std::string> names;
    for (size_t row = 0; row < doc.rows(); ++row)
        names.push_back(doc.at_row(row).name());
    return names;
}

using Names = std::vector<std::string>;

// The fold expression pushes the items in argument order.
template <class... T> std::vector<PaneItem> list(T&&... items) {
    std::vector<PaneItem> v;
    (v.push_back(std::forward<T>(items)), ...);
    return v;
}

} // namespace

TEST(PaneSort, EveryOrderKeepsFoldersAndParentFirst) {
    auto items = [] {
        std::vector<PaneItem> v;
        v.push_back(file("b.txt", 300, 30));
        v.push_back(folder("zdir", 5, 50));
        v.push_back(parent());
        v.push_back(file("a.zip", 100, 10));
        v.push_back(file("c", 200, 20));
        v.push_back(folder("adir", 6, 40));
        return v;
    };
    struct Case {
        uint32_t flags;
        Names expected;
    } cases[] = {
        {kSortNone | kSortAscending, {"b.txt", "zdir", "..", "a.zip", "c", "adir"}},
        {kSortName | kSortAscending, {"..", "adir", "zdir", "a.zip", "b.txt", "c"}},
        {kSortName | kSortDescending, {"..", "zdir", "adir", "c", "b.txt", "a.zip"}},
        {kSortExt | kSortAscending, {"..", "adir", "zdir", "c", "b.txt", "a.zip"}},
        {kSortSize | kSortAscending, {"..", "adir", "zdir", "a.zip", "c", "b.txt"}},
        {kSortSize | kSortDescending, {"..", "zdir", "adir", "b.txt", "c", "a.zip"}},
        // Folders by creation time (EnableTime_FolderCreate), files by last-write time.
        {kSortTime | kSortAscending, {"..", "adir", "zdir", "a.zip", "c", "b.txt"}},
        {kSortCreate | kSortDescending, {"..", "zdir", "adir", "b.txt", "c", "a.zip"}},
        {kSortType | kSortAscending, {"..", "adir", "zdir", "a.zip", "c", "b.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(items(), c.flags), c.expected) << std::hex << c.flags;
    // Without EnableTime_FolderCreate folders compare their write times.
    EXPECT_EQ(sorted(items(), kSortTime | kSortAscending, true, false),
              (Names{"..", "zdir", "adir", "a.zip", "c", "b.txt"}));
}

TEST(PaneSort, TieBreaksFallToExtensionThenName) {
    auto v = [] {
        return list(file("b.txt", 5, 100), file("a.txt", 5, 100), file("c.doc", 5, 100), file("d", 5, 100));
    };
    const Names by_ext{"d", "c.doc", "a.txt", "b.txt"};
    // All sizes and times are equal, so ties fall to the extension: "" < doc < txt, then a.txt
    // before b.txt by name.
    EXPECT_EQ(sorted(v(), kSortTime | kSortAscending), by_ext);
    EXPECT_EQ(sorted(v(), kSortSize | kSortAscending), by_ext);
    // Descending reverses the tie-breaks as well, not just the main key.
    EXPECT_EQ(sorted(v(), kSortSize | kSortDescending), (Names{"b.txt", "a.txt", "c.doc", "d"}));
    // Type order: equal type texts fall back to the names.
    EXPECT_EQ(sorted(v(), kSortType | kSortAscending), (Names{"c.doc", "d", "a.txt", "b.txt"}));
}

TEST(PaneSort, NaturalOrderUnderBetterSort) {
    auto v = [] {
        return list(file("file10"), file("File2"), file("file1"), file("file02b"), file("file2a"));
    };
    // Natural order compares digit runs by value and ignores case, so 1 < 2 < 10 and File2 sits
    // among the lower-case names.
    EXPECT_EQ(sorted(v(), kSortName | kSortAscending, true),
              (Names{"file1", "File2", "file2a", "file02b", "file10"}));
    EXPECT_EQ(sorted(v(), kSortName | kSortAscending, false),
              (Names{"file02b", "file1", "file10", "File2", "file2a"}));
    EXPECT_LT(compare_names("x9", "x10", true), 0);
    EXPECT_GT(compare_names("x9", "x10", false), 0);
    // Digit runs of 24 digits, beyond a 64-bit integer, still compare by value.
    EXPECT_LT(compare_names("a99999999999999999999999", "a100000000000000000000000", true), 0);
    // Case folding covers letters outside ASCII as well.
    EXPECT_EQ(compare_names("ÄBC", "äbc", true), 0);
    EXPECT_LT(compare_names("ab", "abc", true), 0);
}

TEST(PaneSort, ChoosingAnOrderTogglesTheDirection) {
    uint32_t w = kSortDefault;
    w = choose_sort(w, kSortName);
    EXPECT_EQ(w, kSortName | kSortAscending);
    w = choose_sort(w, kSortName);
    EXPECT_EQ(w, kSortName | kSortDescending);
    w = choose_sort(w, kSortName);
    EXPECT_EQ(w, kSortName | kSortAscending);
    // A different order always starts ascending.
    EXPECT_EQ(choose_sort(w, kSortSize), kSortSize | kSortAscending);
    // A full word is taken as it is.
    EXPECT_EQ(choose_sort(w, kSortSize | kSortDescending), kSortSize | kSortDescending);

    CDPDoc doc;
    // A new doc starts at Ext ascending, so passing that same word changes nothing and returns
    // false.
    EXPECT_FALSE(doc.choose_sort_order(kSortExt | kSortAscending)); // the same word: no change
    EXPECT_TRUE(doc.choose_sort_order(kSortExt));                   // the current order again
    EXPECT_EQ(doc.sort_flags(), kSortExt | kSortDescending);
}

TEST(PaneSort, StoredWordsAreCheckedAndTheCursorFollowsItsItem) {
    EXPECT_EQ(valid_sort_flags(0), kSortDefault);
    EXPECT_EQ(valid_sort_flags(kSortName | kSortSize | kSortAscending), kSortDefault);
    EXPECT_EQ(valid_sort_flags(kSortName), kSortDefault);
    // A stored word needs exactly one known order and one direction; zero, two orders, a missing
    // direction and the unknown bit 0x8 all give the default.
    EXPECT_EQ(valid_sort_flags(0x8 | kSortAscending), kSortDefault);
    EXPECT_EQ(valid_sort_flags(kSortSize | kSortDescending), kSortSize | kSortDescending);

    CDPDoc doc;
    doc.items() = list(file("c"), file("a"), file("b"));
    doc.set_sort_flags(kSortNone | kSortAscending);
    doc.sort({});
    doc.set_cursor(0); // "c"
    doc.set_sort_flags(kSortName | kSortAscending);
    doc.sort({});
    // Re-sorting keeps the cursor on the same item: "c" moves from row 0 to row 2.
    EXPECT_EQ(doc.cursor(), 2);
    EXPECT_EQ(doc.cursor_item()->name(), "c");
}
