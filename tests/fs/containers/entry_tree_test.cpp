/*
 * Tests FSEntryTree, which builds a folder tree from flat member paths. The cases cover folders
 * made implicitly that a later explicit entry fills in, folders merging across case while files
 * stay apart, names trimmed or refused, the mode where the last entry of a name wins, statistics,
 * hashing and a large folder. file and folder build Unix-layout entries, and children lists a
 * folder through open_dir and the dir ops.
 */
#include "fs/containers/entry_tree.h"

#include <gtest/gtest.h>

namespace tp::fs {
namespace {

FSEntry file(const std::string& name, int64_t size, int64_t mtime = 100) {
    FSEntry e;
    e.unix_layout = true;
    e.mode = kModeRegular | 0644;
    e.size = size;
    e.mtime = mtime;
    e.name = name;
    return e;
}

FSEntry folder(const std::string& name, int64_t mtime = 200) {
    FSEntry e;
    e.unix_layout = true;
    e.mode = kModeDirectory | 0700;
    e.mtime = mtime;
    e.name = name;
    return e;
}

// Returns {"<error>"} when the folder cannot be opened, so a failed open shows up as a mismatch in
// the comparison instead of a crash.
std::vector<std::string> children(const FSEntryTree& t, const std::string& path) {
    std::vector<std::string> names;
    FSDir* d = t.open_dir(nullptr, path);
    if (!d) return {"<error>"};
    FSEntry e;
    // next returns 0 for each entry it fills and stops the loop on anything else.
    while (d->ops->next(d, &e) == 0)
        names.push_back(e.name);
    d->ops->close(d);
    return names;
}

TEST(EntryTree, ImplicitFoldersGetRealDataFromLaterEntry) {
    FSEntryTree t(true);
    ASSERT_GE(t.add(file("a/b/c.txt", 5), 7), 0);
    EXPECT_EQ(children(t, ""), std::vector<std::string>{"a"});
    EXPECT_EQ(children(t, "a"), std::vector<std::string>{"b"});
    EXPECT_EQ(children(t, "a/b/"), std::vector<std::string>{"c.txt"});

    FSEntry e;
    ASSERT_EQ(t.stat("a", &e), 0);
    EXPECT_TRUE(e.is_directory());
    // An implicit folder has no data of its own: mtime 0, mode 0755 and tag -1 until an explicit
    // entry names it.
    EXPECT_EQ(e.mtime, 0);
    EXPECT_EQ(e.mode, kModeDirectory | 0755u);
    EXPECT_EQ(t.tag(t.lookup("a")), -1);

    const int32_t a = t.lookup("a");
    ASSERT_EQ(t.add(folder("a/", 999), 3), a); // the explicit entry lands on the same node
    ASSERT_EQ(t.stat("a", &e), 0);
    // The explicit entry brings its mtime and tag but keeps the children already under the node.
    EXPECT_EQ(e.mtime, 999);
    EXPECT_EQ(t.tag(a), 3);
    EXPECT_EQ(children(t, "a"), std::vector<std::string>{"b"});

    ASSERT_EQ(t.stat("a/b/c.txt", &e), 0);
    EXPECT_EQ(e.size, 5);
    EXPECT_EQ(t.tag(t.lookup("a/b/c.txt")), 7);
    EXPECT_EQ(t.path_of(t.lookup("a/b/c.txt")), "a/b/c.txt");
}

TEST(EntryTree, FoldersMergeWithoutCaseFilesDoNot) {
    FSEntryTree t(true);
    t.add(file("Docs/one", 1), 0);
    t.add(file("docs/two", 2), 1);
    // Case merging reaches beyond ASCII: "été" joins "ÉTÉ", and the listing keeps the spelling
    // seen first.
    t.add(file("ÉTÉ/x", 1), 2);
    t.add(file("été/y", 1), 3);
    t.add(file("README", 1), 4);
    t.add(file("readme", 1), 5);
    // Children list in the order they were added, not sorted.
    EXPECT_EQ(children(t, ""), (std::vector<std::string>{"Docs", "ÉTÉ", "README", "readme"}));
    EXPECT_EQ(children(t, "Docs"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(children(t, "ÉTÉ"), (std::vector<std::string>{"x", "y"}));
    // Lookups need the stored case.
    EXPECT_EQ(t.lookup("docs/two"), FSEntryTree::kNotFound);
    EXPECT_GE(t.lookup("Docs/two"), 0);
}

TEST(EntryTree, FileAndFolderOfOneName) {
    FSEntryTree t(true);
    t.add(file("x", 3), 0);
    t.add(file("x/inner", 4), 1); // a file "x" does not take children: a folder "x" is made
    EXPECT_EQ(children(t, ""), (std::vector<std::string>{"x", "x"}));
    FSEntry e;
    ASSERT_EQ(t.stat("x", &e), 0);
    EXPECT_FALSE(e.is_directory()); // the first one seen
    ASSERT_EQ(t.stat("x/inner", &e), 0);
    EXPECT_EQ(e.size, 4);
    // A file cannot be opened as a folder: the call returns null and sets errno to ENOTDIR.
    EXPECT_EQ(t.open_dir(nullptr, "x/inner"), nullptr);
    EXPECT_EQ(errno, ENOTDIR);
}

// A tree of an archive format that can hold a name twice: the later file replaces the earlier in
// its place; only an exact name (case kept) of a file in the same folder counts.
TEST(EntryTree, LastOfANameWins) {
    FSEntryTree t(true, FSEntryTree::kLastOfNameWins);
    t.add(file("docs/a.txt", 3, 10), 0);
    t.add(file("docs/b.txt", 4), 1);
    t.add(file("docs/A.txt", 5), 2);     // another name
    t.add(folder("docs/a.txt"), 3);      // a folder of the same name is another entry
    // Once "./" and the double slash are trimmed this is docs/a.txt, so it replaces entry 0 in its
    // first place, as the listing shows.
    t.add(file("./docs//a.txt", 7, 20), 4); // the same name once trimmed
    t.add(file("other/a.txt", 8), 5);    // another folder
    EXPECT_EQ(children(t, "docs"), (std::vector<std::string>{"a.txt", "b.txt", "A.txt", "a.txt"}));
    FSEntry e;
    ASSERT_EQ(t.stat("docs/a.txt", &e), 0);
    EXPECT_FALSE(e.is_directory());
    EXPECT_EQ(e.size, 7);
    EXPECT_EQ(e.mtime, 20);
    EXPECT_EQ(t.tag(t.lookup("docs/a.txt")), 4);
    // The replaced file's 3 bytes are no longer counted, and the folder adds nothing: 7 + 4 + 5 +
    // 8 = 24.
    EXPECT_EQ(t.total_size(), 7 + 4 + 5 + 8);

    FSEntryTree all(true); // the default keeps every member
    all.add(file("a.txt", 3), 0);
    all.add(file("a.txt", 7), 1);
    EXPECT_EQ(children(all, ""), (std::vector<std::string>{"a.txt", "a.txt"}));
    // Without that mode, lookup of a name held twice finds the first one, tag 0.
    EXPECT_EQ(all.tag(all.lookup("a.txt")), 0);
}

TEST(EntryTree, NamesAreTrimmedAndUnsafeNamesRefused) {
    FSEntryTree t(false);
    FSEntry w;
    w.attributes = kAttrArchive;
    w.size = 10;
    const struct {
        std::string name;
        bool added;
    } cases[] = {
        {"./", false},          {"/", false},
        {"./a/./b//c", true},   {"dir/", true},
        {"../evil", false},     {"a/../../evil", false},
        {"/etc/passwd", false}, {std::string("ok\0/x", 5), false},
        {"..", false},          {"trailing...", true},
        {"a\\b", true}, // '\' is part of the name on this platform
    };
    for (const auto& c : cases) {
        w.name = c.name;
        EXPECT_EQ(t.add(w, 0) >= 0, c.added) << c.name;
    }
    // "./" and "/" trim to nothing and are not added, but they are not in the refused list; the
    // five refused are the two ".." climbs, the absolute path, the name with an embedded NUL and
    // "..".
    EXPECT_EQ(t.refused().size(), 5u);
    EXPECT_GE(t.lookup("a/b/c"), 0);
    EXPECT_GE(t.lookup("trailing..."), 0);
    EXPECT_GE(t.lookup("a\\b"), 0);
    // lookup does not resolve "..", so this path matches nothing, though a/b exists.
    EXPECT_EQ(t.lookup("a/../a/b"), FSEntryTree::kNotFound);
    EXPECT_EQ(t.lookup("evil"), FSEntryTree::kNotFound);
    EXPECT_EQ(t.lookup(""), FSEntryTree::kRoot);
    FSEntry root;
    ASSERT_EQ(t.stat("/", &root), 0);
    EXPECT_TRUE(root.is_directory());
    EXPECT_EQ(root.attributes, kAttrDirectory); // Windows layout
    // The four that count are a/b/c, dir, trailing... and a\b.
    EXPECT_EQ(t.total_size(), 40);              // four files of 10: "dir/" is a file record here
}

TEST(EntryTree, NamesThatAreNotUtf8StayApart) {
    // Bytes that are not valid UTF-8 are not folded together, so each makes its own folder.
    FSEntryTree t(true);
    t.add(file("\xff/a", 1), 0);
    t.add(file("\xfe/b", 1), 1);
    EXPECT_EQ(children(t, "").size(), 2u);
    EXPECT_GE(t.lookup("\xfe/b"), 0);
}

TEST(EntryTree, StatsAndHash) {
    FSEntryTree t(true);
    t.add(file("a/x", 10), 0);
    t.add(file("a/y", 30), 1);
    t.add(folder("b"), 2);
    const FSTreeStats s = t.stats();
    EXPECT_EQ(s.total_size, 40);
    EXPECT_EQ(s.largest_file, 30);
    EXPECT_EQ(s.files, 2);
    // Folders are the implicit "a" and the explicit "b"; the root is not counted.
    EXPECT_EQ(s.folders, 2);
    EXPECT_EQ(djb2_hash(""), 5381u);
    EXPECT_EQ(djb2_hash("a"), 5381u * 33 + 'a');
    // A node's hash is of its own name only, not of the full path.
    EXPECT_EQ(t.node(t.lookup("a/y")).hash, djb2_hash("y"));
}

TEST(EntryTree, ManyEntriesInOneFolder) {
    FSEntryTree t(true);
    for (int i = 0; i < 50000; ++i)
        t.add(file("big/f" + std::to_string(i), 1), i);
    // The 50000 files plus the folder "big" give 50001.
    EXPECT_EQ(t.size(), 50001u);
    EXPECT_EQ(t.tag(t.lookup("big/f31337")), 31337);
    // The newest child is last in the sibling chain, so a large folder still keeps insertion
    // order.
    EXPECT_EQ(t.node(t.lookup("big/f49999")).next_sibling, -1);
}

} // namespace
} // namespace tp::fs
