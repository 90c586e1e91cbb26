// The mask matcher of the selection commands, and the selection commands over a listing.
#include <gtest/gtest.h>

#include "panes/engine/dp_doc.h"
#include "panes/engine/mask_matcher.h"

using tp::panes::mask_match;

TEST(PaneMask, Matching) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"README", "README", true},
        {"?.c", "x.c", true},
        {"?.c", "xy.c", false},
        {"?.c", "ä.c", true}, // one character, two bytes
        {"[abc]*", "beta", true},
        {"[abc]*", "delta", false},
        {"[a-c]x", "Bx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a/?b", "a?b", true},
        {"a/?b", "axb", false},
        {"[", "[", true}, // a set without its end is a literal
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*", "", true},
        {"*\xff*", "x\xff.bin", true}, // bytes that are not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(mask_match(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(PaneMask, SelectionCommandsRespectTheFilter) {
    using namespace tp::panes;
    CDPDoc doc;
    auto add = [&](const char* name, bool folder, bool parent = false) {
        PaneItem i;
        i.entry.unix_layout = true;
        i.entry.mode = folder ? tp::fs::kModeDirectory : tp::fs::kModeRegular;
        i.entry.name = name;
        i.entry.size = 10;
        i.parent = parent;
        doc.items().push_back(std::move(i));
    };
    add("..", true, true);
    add("a.txt", true); // a folder named like a text file
    add("b.txt", false);
    add("c.doc", false);
    doc.set_sort_flags(kSortNone | kSortAscending);
    doc.sort({});
    auto selected = [&] {
        std::string s;
        for (size_t r = 0; r < doc.rows(); ++r)
            s += doc.at_row(r).selected ? '1' : '0';
        return s;
    };
    doc.select_mask("*.txt", true, false);
    EXPECT_EQ(selected(), "0010");
    doc.select_mask("*.txt", true, true);
    EXPECT_EQ(selected(), "0110");
    doc.select_mask("b*", false, true);
    EXPECT_EQ(selected(), "0100");
    doc.invert_selection(false); // folders keep their state when they are not selectable
    EXPECT_EQ(selected(), "0111");
    doc.select_all(false, true);
    EXPECT_EQ(selected(), "0000");
    doc.select_all(true, true);
    EXPECT_EQ(selected(), "0111");
    doc.toggle_row(0); // never the parent entry
    EXPECT_EQ(selected(), "0111");
    const CDPDoc::Summary s = doc.selected_summary();
    EXPECT_EQ(s.files, 2);
    EXPECT_EQ(s.folders, 1);
    EXPECT_EQ(s.bytes, 20);

    doc.select_all(false, true);
    doc.set_cursor(0);
    EXPECT_TRUE(doc.selection_rows().empty()); // the parent entry is never a selection
    doc.set_cursor(2);
    EXPECT_EQ(doc.selection_rows(), std::vector<size_t>{2});
}
