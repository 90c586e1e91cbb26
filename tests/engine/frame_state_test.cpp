// The main window's stored state and placement, and the status bar's clipboard description.
#include <gtest/gtest.h>

#include "engine/clipboard_text.h"
#include "engine/window_state.h"

using namespace tp::engine;

TEST(FrameWindowState, ParsesFiveIntegersAndRefusesTheRest) {
    EXPECT_EQ(parse_window_state("2,10,20,800,600"), (WindowState{2, {10, 20, 800, 600}}));
    EXPECT_EQ(parse_window_state(" 0, -5 ,7,100,50"), (WindowState{0, {-5, 7, 100, 50}}));
    for (const char* bad :
         {"", "1,2,3,4", "1,2,3,4,5,6", "a,1,2,3,4", "4,0,0,10,10", "0,0,0,0,10", "0,0,0,10,-1"})
        EXPECT_FALSE(parse_window_state(bad)) << bad;
    const WindowState s{3, {1, 2, 3, 4}};
    EXPECT_EQ(format_window_state(s), "3,1,2,3,4");
    EXPECT_EQ(parse_window_state(format_window_state(s)), s);
}

TEST(FrameWindowState, ClampsIntoTheWorkArea) {
    const WindowRect area{0, 0, 1024, 768};
    struct Case {
        WindowRect in, out;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}}, // fits
        {{1500, 900, 1800, 1000}, {0, 0, 1024, 768}}, // stored on a larger display
        {{600, 500, 800, 600}, {224, 168, 800, 600}}, // sticks out right and below
        {{-300, -50, 400, 300}, {0, 0, 400, 300}},    // left of and above the area
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp_to_area(c.in, area), c.out);
    // A work area that does not start at the origin (a panel on the left and at the top).
    EXPECT_EQ(clamp_to_area({0, 0, 500, 400}, {60, 30, 964, 738}), (WindowRect{60, 30, 500, 400}));
}

TEST(FrameWindowState, DefaultIsNinetyPercentCentred) {
    EXPECT_EQ(default_window_rect({0, 0, 1600, 1000}), (WindowRect{80, 50, 1440, 900}));
    EXPECT_EQ(default_window_rect({0, 24, 1024, 744}), (WindowRect{51, 61, 921, 669}));
}

TEST(FrameClipboard, DescribesTextFormatsAndEmpty) {
    EXPECT_EQ(clipboard_description({}, std::nullopt), "<Empty>");
    // 150 characters whose first line ends with CR LF: the first 100, the line break written out.
    wxString text = wxString('a', 40) + "\r\n" + wxString('b', 108);
    EXPECT_EQ(clipboard_description({{1, ""}}, text),
              "\"" + wxString('a', 40) + "<CR><LF>" + wxString('b', 58) + "\"");
    // A bitmap and a palette only.
    EXPECT_EQ(clipboard_description({{2, ""}, {9, ""}}, std::nullopt), "<bitmap>,<color palette>");
    // Registered names win, unknown numbers without a name are skipped, repeats are given once.
    EXPECT_EQ(clipboard_description({{0, "image/jpeg"}, {77, ""}, {2, ""}, {8, ""}, {2, ""}}, std::nullopt),
              "image/jpeg,<bitmap>,<DIB bitmap>");
}

TEST(FrameClipboard, MimeTypesOfThisPlatform) {
    struct Case {
        const char* mime;
        int format;
    } cases[] = {{"UTF8_STRING", 13},
                 {"text/plain;charset=utf-8", 13},
                 {"STRING", 1},
                 {"text/plain", 1},
                 {"image/png", 2},
                 {"image/bmp", 8},
                 {"text/uri-list", 15},
                 {"audio/x-wav", 12},
                 {"application/x-thing", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(standard_format_of_mime(c.mime), c.format) << c.mime;
    EXPECT_TRUE(is_clipboard_protocol_target("TARGETS"));
    EXPECT_FALSE(is_clipboard_protocol_target("image/png"));
}
