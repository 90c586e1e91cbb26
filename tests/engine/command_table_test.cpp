/*
 * Checks the accelerator table and what is derived from it. The table is built in a fixed order,
 * and lookups take the first entry that matches, so earlier entries shadow later ones. A close
 * flag and a tool count change the table. Key texts come from flags and key codes. Key-bar layers
 * take labels from the catalogue and tool tips from the catalogue or the accelerator text.
 * Identifier ranges must be consecutive under both rising and falling allocators.
 */
#include "engine/command_table.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <map>

#include "engine/engine_test_support.h"

using namespace tp::engine;
using tp::test::CountingIds;

namespace {

// Records what is logged while it exists.
class LogCapture : public wxLog {
  public:
    // SetActiveTarget returns the previous target. It is kept so the destructor can put it back,
    // and logging goes to the old target again once the capture ends.
    LogCapture() : old_(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(old_); }
    wxString text;

  protected:
    // Each message is appended with a newline, so a test can search the whole text with Find.
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg + "\n"; }

  private:
    wxLog* old_;
};

// 0 stands for "no binding", which the tests compare against for unbound keys such as Ctrl+F8.
int command_for(const std::vector<AccelEntry>& table, int flags, int key) {
    auto e = find_binding(table, flags, key);
    return e ? e->command : 0;
}

} // namespace

TEST(CommandTable, DefaultTableOrderAndShadowing) {
    CountingIds ids;
    auto table = build_accelerator_table(ids, false);
    // The default table, without tools, has 94 entries; the tool tests later measure against this
    // count.
    ASSERT_EQ(table.size(), 94u);
    // The stock accelerators come first, in their order.
    EXPECT_EQ(table[0], (AccelEntry{kAccelCtrl, 'X', wxID_CUT}));
    EXPECT_EQ(table[12], (AccelEntry{kAccelShift, WXK_F1, wxID_ABOUT}));
    EXPECT_EQ(table.back(), (AccelEntry{kAccelCtrl | kAccelShift, WXK_TAB, ids.id("ctrltab")}));
    // Ctrl+Q reaches quick_key: the earlier entry shadows mode_quick, and exit is never bound to it.
    EXPECT_EQ(command_for(table, kAccelCtrl, 'Q'), ids.id("quick_key"));
    // Space and Insert reach wxID_UNDERLINE before selection_toggle.
    EXPECT_EQ(command_for(table, 0, WXK_SPACE), wxID_UNDERLINE);
    // Insert, like Space, resolves to wxID_UNDERLINE, because that entry comes before
    // selection_toggle.
    EXPECT_EQ(command_for(table, 0, WXK_INSERT), wxID_UNDERLINE);
    EXPECT_EQ(command_for(table, 0, WXK_DELETE), wxID_CLEAR);
    EXPECT_EQ(command_for(table, kAccelShift, WXK_DELETE), wxID_CUT);
    EXPECT_EQ(command_for(table, 0, WXK_F10), wxID_EXIT);
    EXPECT_EQ(command_for(table, 0, WXK_F5), ids.id("file_copy"));
    EXPECT_EQ(command_for(table, kAccelAlt | kAccelShift, WXK_F4), ids.id("int_mkfile_text"));
    EXPECT_EQ(command_for(table, kAccelCtrl, WXK_F9), wxID_PREFERENCES);
    EXPECT_EQ(command_for(table, kAccelCtrl, WXK_F8), 0);
    EXPECT_EQ(command_for(table, kAccelCtrl, '1'), ids.id("window_twinpane"));
    // Ctrl+2 is free in a table without tools; each tool takes the next digit from 2 up.
    EXPECT_EQ(command_for(table, kAccelCtrl, '2'), 0);
}

TEST(CommandTable, CloseFlagAndToolsChangeTheTable) {
    CountingIds ids;
    EXPECT_EQ(command_for(build_accelerator_table(ids, false), kAccelCtrl, 'W'), wxID_EXIT);
    // The close flag (second argument) only moves Ctrl+W from exit to close.
    EXPECT_EQ(command_for(build_accelerator_table(ids, true), kAccelCtrl, 'W'), wxID_CLOSE);
    // A tool list without tools adds nothing; each tool adds Ctrl+2, Ctrl+3, ...
    EXPECT_EQ(build_accelerator_table(ids, true, 0).size(), 94u);
    auto with_tools = build_accelerator_table(ids, true, 2);
    // Two tools add exactly two entries: 94 + 2 = 96. They are dlltool0 on Ctrl+2 and dlltool1 on
    // Ctrl+3, and Ctrl+4 stays free.
    ASSERT_EQ(with_tools.size(), 96u);
    EXPECT_EQ(command_for(with_tools, kAccelCtrl, '2'), ids.id("dlltool0"));
    EXPECT_EQ(command_for(with_tools, kAccelCtrl, '3'), ids.id("dlltool1"));
    EXPECT_EQ(command_for(with_tools, kAccelCtrl, '4'), 0);
    // Ctrl+1 keeps its place right before the tools.
    auto ctrl1 = std::find_if(with_tools.begin(), with_tools.end(),
                              [](const AccelEntry& e) { return e.flags == kAccelCtrl && e.key == '1'; });
    // Ctrl+1 stays at index 20 even with tools added, so the tools are placed after it and do not
    // push it back.
    EXPECT_EQ(ctrl1 - with_tools.begin(), 20);
}

TEST(CommandTable, StockAccelerators) {
    CountingIds ids;
    EXPECT_EQ(stock_accelerator(ids, wxID_EXIT), (AccelEntry{kAccelCtrl, 'Q', wxID_EXIT}));
    EXPECT_EQ(stock_accelerator(ids, wxID_REFRESH), (AccelEntry{0, WXK_F5, wxID_REFRESH}));
    EXPECT_EQ(stock_accelerator(ids, ids.id("goto")), (AccelEntry{kAccelCtrl, 'G', ids.id("goto")}));
    // A command with no stock key gives an empty result, which tests false.
    EXPECT_FALSE(stock_accelerator(ids, wxID_COPY));
}

TEST(CommandTable, KeyTexts) {
    struct Case {
        int flags, key;
        const char* text;
    } cases[] = {
        {kAccelCtrl, WXK_F9, "Ctrl+F9"},   {kAccelAlt, WXK_RETURN, "Alt+Enter"},
        {0, WXK_NUMPAD_ADD, "Num+"},       {kAccelCtrl | kAccelShift, 'P', "Ctrl+Shift+P"},
        {0, WXK_NUMPAD_PAGEUP, "PgUp"},    {0, WXK_PAGEUP, "PgUp"},
        {kAccelShift, '*', "Shift+*"},     {0, WXK_DELETE, "Del"},
        {kAccelAlt, WXK_F12, "Alt+F12"},   {0, WXK_NUMPAD_ENTER, "NumEnter"},
    };
    for (const auto& c : cases) EXPECT_EQ(key_text(c.flags, c.key), c.text) << c.text;
    CountingIds ids;
    auto table = build_accelerator_table(ids, true);
    // accelerator_text looks up the key bound to a command; a command with no binding gives "".
    EXPECT_EQ(accelerator_text(table, wxID_UP), "Ctrl+PgUp");
    EXPECT_EQ(accelerator_text(table, ids.id("selection_inv")), "Num*");
    EXPECT_EQ(accelerator_text(table, ids.id("no_such_command")), "");
    // The list of key names has 26 entries.
    EXPECT_EQ(key_names().size(), 26u);
}

TEST(CommandTable, KeyBarLayers) {
    CountingIds ids;
    auto table = build_accelerator_table(ids, false);
    // Layer 0 is the plain function keys, 1 Ctrl, 2 Alt and 3 Shift. Each layer has twelve
    // buttons, indices 0 to 11 standing for F1 to F12.
    auto plain = key_bar_buttons(0, ids, table);
    EXPECT_EQ(plain[0].command, wxID_HELP);
    EXPECT_EQ(plain[0].label, "Help");
    // When the catalogue has no tool tip for a button, the tool tip is the accelerator text of its
    // command in the table passed in.
    EXPECT_EQ(plain[0].tooltip, "F1"); // no tool tip of its own: the accelerator text
    EXPECT_EQ(plain[5].label, "Move");
    EXPECT_EQ(plain[5].tooltip, "Rename or move");
    EXPECT_EQ(plain[9].command, wxID_EXIT);
    // With the close flag off, exit is bound to Ctrl+W as well as F10, and the tool tip shows
    // Ctrl+W.
    EXPECT_EQ(plain[9].tooltip, "Ctrl+W");
    EXPECT_TRUE(plain[10].check);  // view_fullscreen
    EXPECT_FALSE(plain[4].check);
    auto ctrl = key_bar_buttons(1, ids, table);
    EXPECT_EQ(ctrl[8].label, "Option");
    EXPECT_EQ(ctrl[8].tooltip, "Ctrl+F9");
    // Ctrl F12 has no label but still carries a command, the shared disable4, which is checked
    // below.
    EXPECT_EQ(ctrl[11].label, "");
    EXPECT_TRUE(ctrl[0].check && ctrl[2].check && ctrl[6].check);
    auto alt = key_bar_buttons(2, ids, table);
    EXPECT_EQ(alt[4].label, "Comp");
    EXPECT_EQ(alt[10].label, "Min");
    EXPECT_EQ(alt[10].tooltip, "Minimize");
    auto shift = key_bar_buttons(3, ids, table);
    EXPECT_EQ(shift[11].command, ids.id("disable11"));
    EXPECT_EQ(shift[0].label, "");
    // "disable4" fills the Alt F6 and F12, the Ctrl F12 and the Shift F5 slots.
    const int disable4 = ids.id("disable4");
    // Slots with nothing of their own share one command, so pressing them gives the same
    // identifier in every layer.
    EXPECT_EQ(alt[5].command, disable4);
    EXPECT_EQ(alt[11].command, disable4);
    EXPECT_EQ(ctrl[11].command, disable4);
    EXPECT_EQ(shift[4].command, disable4);
}

TEST(CommandTable, RangesAreConsecutiveOrReportTheCollision) {
    CountingIds ids;
    // Each reserved range gets consecutive identifiers from a fresh counting allocator.
    for (const IdRange& r : kReservedRanges) EXPECT_TRUE(reserve_range(ids, r)) << r.format;
    EXPECT_EQ(range_index(ids, kMenuRange, ids.id("menu7")), 7);
    // A name from another range gives no index, even though it has an identifier.
    EXPECT_EQ(range_index(ids, kMenuRange, ids.id("drive0")), std::nullopt);
    EXPECT_EQ(range_index(ids, kDllToolRange, ids.id("dlltool10")), 10);

    CountingIds taken;
    // Once menu3 has an identifier, reserving the menu range can no longer get a consecutive run,
    // so reserve_range fails and logs the error checked below.
    taken.id("menu3"); // a resource named it first
    // The capture must exist before reserve_range runs, or the error goes to the previous log
    // target.
    LogCapture log;
    EXPECT_FALSE(reserve_range(taken, kMenuRange));
    EXPECT_NE(log.text.Find("Error with menu%d range: already XRCID'd somewhere"), wxNOT_FOUND) << log.text;
}

namespace {

// Counts down, as the toolkit's resource-identifier allocator does.
class DescendingIds : public tp::engine::CommandIds {
  public:
    int id(const wxString& name) override {
        // try_emplace returns the identifier already stored for a known name. Only a new name uses
        // up next_, so asking twice for "menu0" gives one identifier.
        auto [it, added] = ids_.try_emplace(name, next_);
        if (added) --next_;
        return it->second;
    }

  private:
    // The first new name gets -2000, the next -2001, and so on downward.
    int next_ = -2000;
    std::map<wxString, int> ids_;
};

} // namespace

TEST(CommandTable, DescendingAllocatorKeepsRangesUsable) {
    DescendingIds ids;
    for (const IdRange& r : kReservedRanges) EXPECT_TRUE(reserve_range(ids, r)) << r.format;
    // Even with falling identifiers, range_index still gives the position of fav25 counted from
    // fav0.
    EXPECT_EQ(range_index(ids, kFavRange, ids.id("fav25")), 25);
    EXPECT_EQ(range_index(ids, kFavRange, ids.id("menu0")), std::nullopt);
    // range_bounds gives the lowest and highest identifier in the range. With falling identifiers
    // the last name, menu19, is the lowest and menu0 the highest.
    auto [low, high] = range_bounds(ids, kMenuRange);
    EXPECT_EQ(low, ids.id("menu19"));
    EXPECT_EQ(high, ids.id("menu0"));
}
