/*
 * Tests for the path helpers: splitting into components that keep their trailing "/" (a leading
 * "//server/share/" stays one piece), joining with a single separator, splitting into dir, base
 * and last extension, and comparing with case folding when the last argument is false.
 */
#include <gtest/gtest.h>

#include "fs/path_rules.h"

using namespace tp::fs;

TEST(PathRules, SplitsComponentsKeepingSeparators) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_components("/a/b.zip/docs/"), (V{"/", "a/", "b.zip/", "docs/"}));
    EXPECT_EQ(split_components("a\\b/c"), (V{"a\\b/", "c"})); // a backslash is part of a name
    EXPECT_EQ(split_components("//server/share/dir"), (V{"//server/share/", "dir"}));
    EXPECT_EQ(split_components("//server/share"), (V{"//server/share"}));
    EXPECT_EQ(split_components(""), V{});
}

TEST(PathRules, JoinAndSplit) {
    EXPECT_EQ(join_path("/a/", "b", '/'), "/a/b");
    // A leading separator on the second part is not doubled: "/a" plus "/b" gives "/a/b".
    EXPECT_EQ(join_path("/a", "/b", '/'), "/a/b");
    EXPECT_EQ(join_path("", "b", '/'), "b");
    auto p = split_path("/x/archive.tar.gz");
    EXPECT_EQ(p.dir, "/x/");
    EXPECT_EQ(p.base, "archive.tar");
    EXPECT_EQ(p.ext, ".gz");
    // A name whose only dot is its first character has no extension.
    EXPECT_EQ(split_path(".bashrc").ext, "");
}

TEST(PathRules, ComparesPaths) {
    EXPECT_EQ(compare_paths("/A/b", "/a/B", false), 0);
    EXPECT_NE(compare_paths("/a/b", "/a\\b", false), 0);
    EXPECT_NE(compare_paths("/A/b", "/a/B", true), 0);
    // A trailing "/." counts as the folder itself, whichever side carries it.
    EXPECT_EQ(compare_paths("/a/b/.", "/a/b", false), 0);
    EXPECT_EQ(compare_paths("/a/b", "/a/b/.", false), 0);
    EXPECT_LT(compare_paths("/a/b", "/a/c", false), 0);
    EXPECT_GT(compare_paths("/a/bc", "/a/b", false), 0);
}
