// The text viewer's logic without a window: the text test, decoding and encoding against files
// made by iconv, search and replace against sed, and saving into a full file system.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/test_env.h"
#include "viewers/engine/file_save.h"
#include "viewers/engine/text_codec.h"
#include "viewers/engine/text_search.h"
#include "viewers/engine/text_test.h"

using namespace tp::viewers;

namespace {

bool text(const std::string& bytes) {
    return is_text_block(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(bytes.size(), kTextTestBlock));
}

std::string iconv(const std::string& input, const std::string& to) {
    tp::test::RunResult r = tp::test::run({"iconv", "-f", "UTF-8", "-t", to}, {}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

} // namespace

TEST(ViewerTextTest, FirstBlockDecides) {
    EXPECT_TRUE(text(""));
    EXPECT_TRUE(text("plain text\r\nline two"));
    // A 0 as the very last byte of a short file is tolerated; in a full block it is not.
    EXPECT_TRUE(text(std::string(1022, 'a') + '\0'));
    EXPECT_FALSE(text(std::string(1023, 'a') + '\0'));
    EXPECT_FALSE(text(std::string("ab\0cd", 5)));
    EXPECT_FALSE(text(std::string("\0\0", 2)));
    // FF FE: text when the rest is valid UTF-16LE (a cut at the block's end is no fault).
    EXPECT_TRUE(text(std::string("\xFF\xFE", 2) + std::string("h\0i\0", 4)));
    EXPECT_TRUE(text(std::string("\xFF\xFE", 2) + std::string("\x3D\xD8\x00\xDE", 4))); // a surrogate pair
    EXPECT_FALSE(text(std::string("\xFF\xFE", 2) + std::string("\x00\xDC" "a\0", 4)));  // lone low surrogate
    EXPECT_FALSE(text(std::string("\xFF\xFE", 2) + std::string("h\0i", 3)));            // odd length
    std::string block("\xFF\xFE", 2);
    while (block.size() < kTextTestBlock - 1) block += std::string("x\0", 2);
    block += std::string("\x3D", 1); // cut in the middle of a unit, more follows
    EXPECT_TRUE(text(block + std::string("\xD8", 1)));
}

TEST(ViewerTextCodec, RoundTripsOfWhatIconvWrites) {
    TP_REQUIRE_TOOL("iconv");
    const std::string utf8 = "Grüße, café – “quoted” €100\r\nline\rcr only\n";
    const std::string cp1252 = iconv(utf8, "WINDOWS-1252");
    DecodedText d = decode_text(cp1252, false);
    EXPECT_EQ(d.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(d.text, wxString::FromUTF8(utf8));
    EXPECT_EQ(encode_text(d.text, d.encoding).bytes, cp1252);

    // Every byte value but 0 comes back, the five unassigned ones included.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    d = decode_text(all, false);
    EXPECT_EQ(d.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(encode_text(d.text, d.encoding).bytes, all);

    const std::string utf16 = std::string("\xFF\xFE", 2) + iconv(utf8 + "𝄞", "UTF-16LE");
    ASSERT_TRUE(has_utf16_mark(utf16));
    d = decode_text(utf16, true);
    EXPECT_EQ(d.encoding, TextEncoding::Utf16le);
    EXPECT_EQ(d.text, wxString::FromUTF8(utf8 + "𝄞"));
    // A converted UTF-16 text is written as UTF-8.
    EncodedText e = encode_text(d.text, d.encoding);
    EXPECT_EQ(e.encoding, TextEncoding::Utf8);
    EXPECT_EQ(e.bytes, utf8 + "𝄞");

    d = decode_text(utf8, false);
    EXPECT_EQ(d.encoding, TextEncoding::Utf8);
    EXPECT_EQ(encode_text(d.text, d.encoding).bytes, utf8);
}

TEST(ViewerTextCodec, BrokenInputShowsEveryByte) {
    // Lone surrogates and an odd last byte become U+FFFD, never a crash or an empty text.
    DecodedText d = decode_text(std::string("\xFF\xFE" "a\0\x00\xDC" "b\0\x3D\xD8" "c", 11), true);
    EXPECT_EQ(d.text, wxString(L"a\xFFFD" L"b\xFFFD\xFFFD"));
    // Invalid UTF-8 (a Latin-1 line) reads as Windows-1252.
    d = decode_text("caf\xE9 \xC3(", false);
    EXPECT_EQ(d.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(d.text, wxString(L"caf\xE9 \xC3("));
    // Overlong forms and encoded surrogates are no UTF-8.
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF", 2));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80", 3));
    EXPECT_FALSE(is_valid_utf8("\xE2\x82", 2));
    // A 0 byte is shown and marks the text, which the viewer then keeps read-only.
    d = decode_text(std::string("abc\0def", 7), false);
    EXPECT_TRUE(d.has_nul);
    EXPECT_EQ(d.text, wxString(L"abc\x2400" L"def"));
    EXPECT_FALSE(decode_text("abc", false).has_nul);
    // A Windows-1252 text that gained a character the code page lacks is written as UTF-8.
    EncodedText e = encode_text(wxString(L"caf\xE9 \x6F22"), TextEncoding::Windows1252);
    EXPECT_EQ(e.encoding, TextEncoding::Utf8);
    EXPECT_EQ(e.bytes, "caf\xC3\xA9 \xE6\xBC\xA2");
}

TEST(ViewerTextSearch, WordsCaseDirectionAndWrap) {
    const std::wstring t = L"a (cat) here\nconcatenate\ncat_1\nCat.";
    struct Case {
        const wchar_t* pattern;
        FindOptions options;
        size_t caret;
        long from; // -1: no hit
        bool wrapped;
    };
    const Case cases[] = {
        {L"cat", {true, false, true}, 0, 3, false},    // "(cat)": parentheses are separators
        {L"cat", {true, false, true}, 4, 31, false},   // not in concatenate or cat_1; "Cat." without case
        {L"cat", {true, true, true}, 4, 3, true},      // with case: only "(cat)", found after wrapping
        {L"cat", {true, false, false}, 4, 16, false},  // without whole word: inside concatenate
        {L"CAT", {true, false, false}, 0, 3, false},
        {L"cat", {false, false, true}, 35, 31, false}, // upwards from the end
        {L"cat", {false, false, true}, 2, 31, true},   // upwards, wrapping to the last one
        {L"dog", {true, false, false}, 0, -1, false},
        {L"e\nc", {true, false, false}, 0, -1, false}, // a hit never spans a line end
        {L"", {true, false, false}, 0, -1, false},
    };
    for (const Case& c : cases) {
        auto r = find_text(t, c.pattern, {c.caret, c.caret}, c.options);
        SCOPED_TRACE(testing::Message() << "pattern " << wxString(c.pattern) << " caret " << c.caret);
        if (c.from < 0) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->hit.from, static_cast<size_t>(c.from));
        EXPECT_EQ(r->hit.to, c.from + wcslen(c.pattern));
        EXPECT_EQ(r->wrapped, c.wrapped);
    }
    // Downwards from a selection starts at its end: the selected hit is not found again.
    auto again = find_text(L"cat cat", L"cat", {0, 3}, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->hit.from, 4u);
    // Upwards from a selection starts at its start.
    auto back = find_text(L"cat cat", L"cat", {4, 7}, {false, false, false});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hit.from, 0u);
    EXPECT_FALSE(back->wrapped);
}

TEST(ViewerTextSearch, ReplaceAllMatchesSedAndEnds) {
    TP_REQUIRE_TOOL("sed");
    const std::string input = "banana\naardvark a\n\nno letters here? yes: a\n";
    const tp::test::RunResult sed = tp::test::run({"sed", "s/a/aa/g"}, {}, input);
    ASSERT_EQ(sed.status, 0);
    const ReplaceAllResult r = replace_all(wxString::FromUTF8(input).ToStdWstring(), L"a", L"aa", {true, true, false});
    EXPECT_EQ(wxString(r.text).utf8_string(), sed.out);
    EXPECT_EQ(r.count, 8u);
    // Case-insensitive, whole words only.
    const ReplaceAllResult w = replace_all(L"Cat cat_1 (CAT) concatenate", L"cat", L"dog", {true, false, true});
    EXPECT_EQ(w.text, L"dog cat_1 (dog) concatenate");
    EXPECT_EQ(w.count, 2u);
    EXPECT_EQ(replace_all(L"abc", L"x", L"y", {}).count, 0u);
}

TEST(ViewerFileSave, ReplacesKeepsModeAndSurvivesAFullDisk) {
    tp::test::TempDir dir;
    const std::string path = (dir / "doc.txt").string();
    tp::test::write_file(path, "old content");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(save_file_replacing(path, "new content"), 0);
    EXPECT_EQ(tp::test::read_file(path), "new content");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Through a symbolic link the file it names is replaced; the link stays.
    const std::string link = (dir / "link.txt").string();
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(save_file_replacing(link, "via link"), 0);
    EXPECT_EQ(tp::test::read_file(path), "via link");
    struct stat lst {};
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));

    // A small tmpfs that cannot hold the new text: the save fails and the old file stays whole.
    tp::test::TempDir full;
    if (mount("tmpfs", full.str().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    const std::string target = (full / "doc.txt").string();
    tp::test::write_file(target, "the old text, whole");
    const int result = save_file_replacing(target, std::string(1 << 20, 'x'));
    const int error = errno;
    const std::string after = tp::test::read_file(target);
    std::error_code ec;
    const auto left = std::distance(std::filesystem::directory_iterator(full.path(), ec), {});
    umount2(full.str().c_str(), MNT_DETACH);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(after, "the old text, whole");
    EXPECT_EQ(left, 1) << "the temporary file is removed again";
}
