// The file lists of the clipboard and of drag and drop, in the desktop's formats, and the cut
// marker.
#include <gtest/gtest.h>

#include "ops/engine/clipboard_files.h"

using namespace tp::ops;

namespace {

// Space, %, # and ? and every byte outside ASCII are percent-encoded in upper-case hex, so bytes
// that are not UTF-8 survive the round trip. A localhost host is accepted; another host or another
// scheme gives an empty path.
TEST(OpsClipboard, UrisKeepEveryByte) {
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/u/a b.txt", "file:///home/u/a%20b.txt"},
        {"/tmp/100%/#x?y", "file:///tmp/100%25/%23x%3Fy"},
        {"/tmp/\xc3\xa9t\xc3\xa9", "file:///tmp/%C3%A9t%C3%A9"},
        {"/tmp/bad\xff\x01name", "file:///tmp/bad%FF%01name"}, // not UTF-8: passes unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_uri(c.path), c.uri);
        EXPECT_EQ(path_of_uri(c.uri), c.path);
    }
    EXPECT_EQ(path_of_uri("file://localhost/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(path_of_uri("file://otherhost/etc/hosts"), "");
    EXPECT_EQ(path_of_uri("http://example.org/x"), "");
}

TEST(OpsClipboard, UriListAndGnomeCopiedFiles) {
    std::vector<std::string> paths = {"/a/one", "/a/t w o"};
    // Each URI ends in CRLF; parsing skips comment lines and non-file URIs and accepts LF endings
    // and a last line with none.
    EXPECT_EQ(uri_list(paths), "file:///a/one\r\nfile:///a/t%20w%20o\r\n");
    EXPECT_EQ(parse_uri_list("# comment\r\nfile:///a/one\r\nhttp://x/y\nfile:///a/t%20w%20o"), paths);

    // The output has no trailing newline while the parser accepts one; a first line such as move
    // makes parsing fail.
    EXPECT_EQ(gnome_copied_files(true, paths), "cut\nfile:///a/one\nfile:///a/t%20w%20o");
    bool cut = false;
    std::vector<std::string> got;
    ASSERT_TRUE(parse_gnome_copied_files("cut\nfile:///a/one\nfile:///a/t%20w%20o\n", &cut, &got));
    EXPECT_TRUE(cut);
    EXPECT_EQ(got, paths);
    ASSERT_TRUE(parse_gnome_copied_files(gnome_copied_files(false, paths), &cut, &got));
    EXPECT_FALSE(cut);
    EXPECT_FALSE(parse_gnome_copied_files("move\nfile:///a", &cut, &got));
}

TEST(OpsClipboard, CutMarkerIsASumOverThePaths) {
    std::vector<std::string> a = {"/x/1", "/x/2"}, b = {"/x/2", "/x/1"}, c = {"/x/1", "/x/3"};
    EXPECT_EQ(cut_marker(a), cut_marker(b)); // the order does not matter
    EXPECT_NE(cut_marker(a), cut_marker(c));
    // An empty selection sums to 0.
    EXPECT_EQ(cut_marker({}), 0u);
}

} // namespace
