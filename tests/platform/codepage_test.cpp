/*
 * Checks the codepage helpers: is_valid_utf8 on well-formed and malformed byte strings, and
 * conversion between UTF-8 and code pages 437 and 1252, including characters that have no place in
 * the target page.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace tp::platform;

TEST(Codepage, Utf8Validity) {
    // A lone lead byte such as \xc3, with nothing after it, must fail.
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},        {"caf\xc3\xa9", true},      {"\xe2\x82\xac", true},
        {"\xf0\x9f\x98\x80", true}, {"\xc3", false},        {"\xc0\xaf", false} /* overlong '/' */,
        {"\xed\xa0\x80", false} /* surrogate */,           {"\xf4\x90\x80\x80", false} /* > U+10FFFF */,
        {"\xff", false},
    };
    for (auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Codepage, DecodesAndEncodesDosAndWindowsPages) {
    EXPECT_EQ(cp437_to_utf8("\x84\x81\x94"), "\xc3\xa4\xc3\xbc\xc3\xb6"); // äüö
    EXPECT_EQ(cp437_to_utf8("\xc9\xcd\xbb"), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
    EXPECT_EQ(cp1252_to_utf8("\x80 \xe9"), "\xe2\x82\xac \xc3\xa9"); // € é
    EXPECT_EQ(cp1252_to_utf8("\x81"), "\xc2\x81");                    // a hole stays a C1 control
    EXPECT_EQ(utf8_to_cp437("\xc3\xa4x"), "\x84x");
    // The character with no place in 1252 becomes a single '_' rather than being dropped.
    EXPECT_EQ(utf8_to_cp1252("\xe2\x82\xac\xe4\xb8\xad"), "\x80_"); // CJK has no place in 1252
}
