/*
 * Checks the message catalogue. Source entries are stored verbatim, context markers included,
 * while text lookups return them with the markers removed. Unknown identifiers all give one
 * fallback text. Menu mnemonics and tab-separated accelerators are stripped unless the caller asks
 * to keep them. Pipe-separated lists are split by index, and stock identifiers get labels.
 */
#include "engine/catalogue.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

using namespace tp::engine;

TEST(Catalogue, EntriesAreVerbatimAndMarkersNeverShow) {
    EXPECT_STREQ(catalogue_source(1), "Starting %s");
    // The "{tb dp ctrl}" marker is still present here, because catalogue_source returns the raw
    // entry and does not strip it.
    EXPECT_STREQ(catalogue_source(22), "{tb dp ctrl}Left|Right|Name|Ext|Time|Size|Unsort||Option||");
    EXPECT_STREQ(catalogue_source(70),
                 "{quick}?|\"%s\" is a directory|file|<\"%s\" is empty>|<\"%s\" is locked>|\"%s\" is a disk volume");
    EXPECT_STREQ(catalogue_source(240), "Delete contents of this folder?\n\n%s");
    EXPECT_STREQ(catalogue_source(345), "{error}Please choose extension");
    EXPECT_EQ(catalogue_text(323), "Failed to create temp dir %s");
    EXPECT_EQ(catalogue_text(326), "There was a problem with printing.");
    EXPECT_EQ(library_text(19), "No more occurances of \"%s\"");
    EXPECT_EQ(library_text(33), "Image Files");
    // An identifier whose library entry is empty gives an empty string, not the fallback.
    EXPECT_EQ(library_text(34), "");
}

TEST(Catalogue, UnknownIdentifiersGiveTheFallback) {
    // Zero, negative identifiers and gaps inside the numbered range all give the same fallback
    // text.
    for (int id : {0, 87, 88, 235, 268, 292, 299, 340, 341, 346, -5}) EXPECT_EQ(catalogue_text(id), "Brightness") << id;
}

TEST(Catalogue, MnemonicsAndAcceleratorsAreStrippedUnlessKept) {
    EXPECT_EQ(catalogue_text(kMsgToolbar), "Toolbar");
    // The second argument set to true keeps the "&" mnemonic that the plain lookup strips.
    EXPECT_EQ(catalogue_text(kMsgToolbar, true), "&Toolbar");
    EXPECT_EQ(catalogue_text(kMsgDrivesToolbar, true), "&Drives");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&Open...", "Open..."},
        {"Read && Write", "Read & Write"},
        {"Save &As...\tCtrl+S", "Save As..."},
        {"&&&x", "&x"},
        {"trailing&", "trailing"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_menu_codes(c.in), c.out) << c.in;
}

TEST(Catalogue, ContextMarkersAreRemovedWherever) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{tb dp}Help|Rename", "Help|Rename"},
        {"Left{mid}Right", "LeftRight"},
        {"{a}x{b}y{c}", "xy"},
        {"a}b{c}d", "a}bd"},
        {"open{ never closed", "open{ never closed"},
        {"{x{y}z}", "z}"},
    };
    for (const auto& c : cases) EXPECT_EQ(remove_context_markers(c.in), c.out) << c.in;
}

TEST(Catalogue, ListElementsKeepInnerEmptiesAndEndAfterTheLastNonEmpty) {
    const wxString ctrl = catalogue_text(kMsgKeyBarCtrlLabels);
    const char* expected[] = {"Left", "Right", "Name", "Ext", "Time", "Size", "Unsort", "", "Option"};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(list_element(ctrl, i), expected[i]) << i;
    // An index past the last non-empty element gives "", just as an inner empty element such as
    // index 7 does.
    for (size_t i = 9; i < 14; ++i) EXPECT_EQ(list_element(ctrl, i), "") << i;
    EXPECT_EQ(list_element("a", 0), "a");
    EXPECT_EQ(list_element("", 0), "");
    // A leading separator makes element 0 empty and shifts the rest by one.
    EXPECT_EQ(list_element("|b", 0), "");
    EXPECT_EQ(list_element("|b", 1), "b");
    EXPECT_EQ(list_element("a;b", 1, ';'), "b");
    // The tool tips of the Alt layer: eleven elements, the sixth empty, the twelfth absent.
    const wxString alt_tips = catalogue_text(kMsgKeyBarAltTips);
    EXPECT_EQ(list_element(alt_tips, 5), "");
    EXPECT_EQ(list_element(alt_tips, 10), "Minimize");
    EXPECT_EQ(list_element(alt_tips, 11), "");
}

TEST(Catalogue, StockLabels) {
    EXPECT_EQ(stock_label(wxID_EXIT), "E&xit");
    EXPECT_EQ(stock_label(5205), "&Minimize");
    EXPECT_EQ(stock_label(wxID_VIEW_SORTTYPE), "&Sort by type");
    EXPECT_EQ(stock_label(wxID_SETUP), "&Setup...");
    // A stock identifier with no label in the catalogue gives an empty string.
    EXPECT_EQ(stock_label(wxID_COPY), "");
}
