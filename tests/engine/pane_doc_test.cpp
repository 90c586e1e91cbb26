// Reading a folder into a pane's listing (the hidden rule, the parent entry, containers),
// comparing two folders, and the persisted pane keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fs/dp_file_system.h"
#include "panes/engine/dp_doc.h"
#include "panes/engine/pane_state.h"
#include "support/test_env.h"

using namespace tp::panes;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// Wraps an FSRoot so that each test gets a freshly initialised root, released by the destructor
// even when an ASSERT leaves the test early.
struct Root {
    tp::fs::FSRoot root;
    Root() { tp::fs::root_init(&root); }
    ~Root() { tp::fs::root_release(&root); }
};

// Collects the names into a set, so the checks ignore the listing order; equal names would
// collapse into one.
std::set<std::string> names(const CDPDoc& doc) {
    std::set<std::string> out;
    for (const PaneItem& i : doc.items())
        out.insert(i.name());
    return out;
}

} // namespace

TEST(PaneDoc, ReadsAFolderWithTheHiddenRuleAndTheParentEntry) {
    TempDir dir;
    Root root;
    std::filesystem::create_directories(dir / "sub");
    write_file(dir / "a.txt", "aaa");
    write_file(dir / ".hidden", "h");
    // A name holding a byte that is not valid UTF-8 must still be listed and compared byte for
    // byte.
    write_file(dir / "bad\xff name", "x");

    tp::fs::CDPFileSystem loc;
    ASSERT_TRUE(loc.open(&root.root, dir.str()));
    CDPDoc doc;
    // The first option hides dot-names (".hidden" is absent below); the second asks for a ".."
    // entry, which is wanted everywhere except at the root of the host.
    ASSERT_TRUE(doc.read(loc.driver(), loc.folder(), {false, !loc.is_root()}));
    EXPECT_EQ(names(doc), (std::set<std::string>{"..", "a.txt", "sub", "bad\xff name"}));
    // The parent entry is put first in items(), and its time is all ones, which the formatters
    // show as an empty cell.
    EXPECT_TRUE(doc.items()[0].is_parent());
    EXPECT_EQ(doc.items()[0].entry.mtime, tp::fs::kTimeAllOnes);
    EXPECT_TRUE(doc.items()[0].is_folder());
    // Kept so the next read can be checked to raise the generation.
    const uint64_t gen = doc.generation();

    // Shows hidden names and adds no parent entry, so ".hidden" appears and ".." is gone.
    ASSERT_TRUE(doc.read(loc.driver(), loc.folder(), {true, false}));
    EXPECT_EQ(names(doc), (std::set<std::string>{".hidden", "a.txt", "sub", "bad\xff name"}));
    EXPECT_GT(doc.generation(), gen);
    // Folders come first, then files by name: sub is row 0, and ".hidden", "a.txt" and the 0xff
    // name follow as rows 1 to 3.
    doc.set_sort_flags(kSortName | kSortAscending);
    doc.sort({});
    EXPECT_EQ(doc.at_row(0).name(), "sub");
    EXPECT_EQ(doc.find_row("a.txt"), 2);
    // The prefix match ignores case and starts at the given row: "A" skips ".hidden" on row 1 and
    // stops at "a.txt" on row 2.
    EXPECT_EQ(doc.find_prefix("A", 0), 2);
    // The start row itself is tested, so a search from row 3 can answer 3.
    EXPECT_EQ(doc.find_prefix("b", 3), 3);
    EXPECT_EQ(doc.find_prefix("su", 3), 0); // wraps to the top once
    EXPECT_EQ(doc.find_prefix("zz", 0), -1);
    EXPECT_EQ(doc.find_prefix("", 4), 0); // searching again after the last row starts at the top

    // A folder that cannot be enumerated leaves the parent entry alone.
    EXPECT_FALSE(doc.read(loc.driver(), loc.folder() + "/missing", {false, true}));
    // The old four rows are gone and only the ".." asked for by the failed read remains, so the
    // user can still go up.
    EXPECT_EQ(doc.rows(), 1u);

    // At the root of the host there is no parent entry.
    tp::fs::CDPFileSystem top;
    ASSERT_TRUE(top.open(&root.root, "/"));
    // At the root, is_root() is true, so callers pass false for the parent entry.
    EXPECT_TRUE(top.is_root());
}

TEST(PaneDoc, InsideAZipAtItsRootThereIsAParentEntry) {
    TP_REQUIRE_TOOL("zip");
    TempDir dir;
    Root root;
    std::filesystem::create_directories(dir / "src/docs");
    write_file(dir / "src/docs/r.txt", "r");
    write_file(dir / "src/top.txt", "t");
    // zip runs inside src with ".", so the archive's top holds docs and top.txt rather than a src
    // folder; status 0 is a clean exit.
    ASSERT_EQ(tp::test::run({"zip", "-qr", (dir / "x.zip").string(), "."}, (dir / "src").string()).status, 0);

    tp::fs::CDPFileSystem loc;
    ASSERT_TRUE(loc.open(&root.root, dir.str()));
    std::string focus;
    // An archive file is entered like a folder; focus receives the name that the cursor should
    // land on.
    ASSERT_TRUE(loc.change_folder("x.zip", &focus));
    EXPECT_FALSE(loc.is_root());
    CDPDoc doc;
    ASSERT_TRUE(doc.read(loc.driver(), loc.folder(), {false, !loc.is_root()}));
    EXPECT_EQ(names(doc), (std::set<std::string>{"..", "docs", "top.txt"}));
    // The parent entry takes its unix_layout from the driver's unix_mode, so it is formatted like
    // the other entries of the archive.
    EXPECT_EQ(doc.items()[0].entry.unix_layout, loc.driver()->unix_mode);
    ASSERT_TRUE(loc.go_parent(&focus));
    // Leaving the archive's root returns to the host folder with the cursor on the archive itself.
    EXPECT_EQ(focus, "x.zip");
}

TEST(PaneDoc, CompareFoldersSelectsUniqueAndNewerEntries) {
    // Builds a listing with a ".." entry and files that all start selected, so the checks also
    // show that compare_folders clears earlier selections.
    auto doc_of = [](std::initializer_list<std::pair<const char*, int64_t>> files) {
        CDPDoc d;
        PaneItem parent;
        parent.entry.attributes = tp::fs::kAttrDirectory;
        parent.entry.name = "..";
        parent.parent = true;
        d.items().push_back(std::move(parent));
        for (auto [name, t] : files) {
            PaneItem i;
            i.entry.name = name;
            i.entry.mtime = t;
            i.selected = true;
            d.items().push_back(std::move(i));
        }
        d.sort({});
        return d;
    };
    CDPDoc left = doc_of({{"a.txt", 100}, {"b.txt", 100}, {"Same.txt", 50}});
    CDPDoc right = doc_of({{"b.txt", 200}, {"same.TXT", 50}, {"c.txt", 1}});
    // Left has a.txt alone; b.txt is older there (100 against 200), and Same.txt and same.TXT
    // match despite case and share time 50, so neither is picked.
    compare_folders(left, right, true);
    auto sel = [](const CDPDoc& d) {
        std::set<std::string> s;
        for (const PaneItem& i : d.items())
            if (i.selected) s.insert(i.name());
        return s;
    };
    EXPECT_EQ(sel(left), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(sel(right), (std::set<std::string>{"b.txt", "c.txt"}));
}

TEST(PaneDoc, PersistedKeys) {
    TempDir dir;
    auto store = tp::engine::CSettingsStore::open_file((dir / "t.ini").string());
    PaneState s;
    // Loading from an empty file gives the defaults: no folder, the full view and the default
    // sort.
    s.load(*store, "Left");
    EXPECT_FALSE(s.has_dir);
    EXPECT_EQ(s.view, kViewFull);
    EXPECT_EQ(s.sort, kSortDefault);

    // The bar inside the folder name must survive the round trip through storage.
    s.dir = "/tmp/a|b";
    s.focus = "name";
    s.view = kViewQuick;
    s.sort = kSortSize | kSortDescending;
    s.columns = {kColName, kColType};
    s.widths = {200, 90};
    s.save(*store, "Left", true);
    PaneState back;
    back.load(*store, "Left");
    EXPECT_TRUE(back.has_dir);
    EXPECT_EQ(back.dir, "/tmp/a|b"); // split at the last bar
    EXPECT_EQ(back.focus, "name");
    EXPECT_EQ(back.view, kViewFull); // quick view is never restored
    EXPECT_EQ(back.sort, kSortSize | kSortDescending);
    EXPECT_EQ(back.columns, (std::vector<int>{kColName, kColType}));
    EXPECT_EQ(back.widths, (std::vector<int>{200, 90}));

    // Values are written raw, bypassing save, to check that load rejects them: view -1 and sort
    // 0x7 are not valid and fall back to the defaults.
    store->write("/Right/view", -1);
    store->write("/Right/sort", 0x7);
    store->write("/Right/Columns", wxString("3,99,3,1"));
    store->write("/Right/ColumnWidth", wxString("10,20"));
    PaneState r;
    r.load(*store, "Right");
    EXPECT_EQ(r.view, kViewFull);
    EXPECT_EQ(r.sort, kSortDefault);
    // The unknown 99 and the repeated 3 are dropped and Name is put first, which leaves three
    // columns.
    EXPECT_EQ(r.columns, (std::vector<int>{kColName, kColModified, kColSize})); // 99 is no kind; Name always
    // Two widths cannot belong to three columns, so none are kept.
    EXPECT_TRUE(r.widths.empty()); // widths of another column set
}
