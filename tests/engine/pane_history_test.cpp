// The folder history of a pane.
#include <gtest/gtest.h>

#include "panes/engine/folder_history.h"

using tp::panes::CFolderHistory;

// back() moves one step down the list and returns that entry; the focus stored with each entry is
// the name set while that folder was current.
TEST(PaneHistory, BackAndForwardKeepTheFocusedNames) {
    CFolderHistory h;
    EXPECT_FALSE(h.can_back());
    EXPECT_EQ(h.back(), nullptr);
    h.visit("/a");
    h.set_focus("b");
    h.visit("/a/b");
    h.set_focus("c");
    h.visit("/a/b/c");
    ASSERT_EQ(h.entries().size(), 3u);
    const auto* e = h.back();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->folder, "/a/b");
    EXPECT_EQ(e->focus, "c");
    EXPECT_EQ(e->text(), "/a/b|c");
    // The focus goes to the current entry, /a/b, and forward() later returns it with "x".
    h.set_focus("x"); // the cursor moved while there
    e = h.back();
    EXPECT_EQ(e->focus, "b");
    EXPECT_EQ(h.back(), nullptr);
    e = h.forward();
    EXPECT_EQ(e->folder, "/a/b");
    EXPECT_EQ(e->focus, "x");
    // A visit from the middle drops what lay ahead.
    h.visit("/other");
    // From /a/b the entry /a/b/c is dropped and /other is appended, which leaves /a, /a/b and
    // /other.
    EXPECT_EQ(h.entries().size(), 3u);
    EXPECT_EQ(h.entries().back().folder, "/other");
    EXPECT_FALSE(h.can_forward());
}

TEST(PaneHistory, SameFolderUpdatesAndTheOldestGoes) {
    CFolderHistory h;
    h.visit("/a", "one");
    // Visiting the current folder again replaces its focus instead of adding an entry.
    h.visit("/a", "two");
    ASSERT_EQ(h.entries().size(), 1u);
    EXPECT_EQ(h.entries()[0].focus, "two");
    for (int i = 0; i < 45; ++i)
        h.visit("/f" + std::to_string(i));
    ASSERT_EQ(h.entries().size(), CFolderHistory::kMaxEntries);
    // 46 visits were made in all; /a and /f0 to /f4 fell off the front, so kMaxEntries leaves /f5
    // to /f44, 40 entries.
    EXPECT_EQ(h.entries().front().folder, "/f5");
    // The position stays on the newest entry.
    EXPECT_EQ(h.position(), CFolderHistory::kMaxEntries - 1);
    h.clear();
    EXPECT_TRUE(h.entries().empty());
    EXPECT_FALSE(h.can_forward());
}
