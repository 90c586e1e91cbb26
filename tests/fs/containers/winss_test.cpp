/*
 * Checks that the winss container class reads OLE compound files and installer databases exactly
 * as the gsf tool shows them. gsf_view turns the `gsf list` output, plus one `gsf cat` per stream,
 * into a digested tree. The test compares the class's reading of a gsf-made file and of an
 * msibuild-made database against that tree, then checks entry kinds and sizes through entries_of.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fs/classes.h"
#include "fs/containers/library_container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using namespace tp::test;

// What `gsf list` and `gsf cat` show of a compound file.
TreeMap gsf_view(const std::string& file) {
    TreeMap out;
    std::istringstream lines(must_run({"gsf", "list", file}).out);
    std::string line;
    std::getline(lines, line); // "file:"
    while (std::getline(lines, line)) {
        // "d        0 name", "f        5000 name" or "f  2026-12-13 00:38:50        5000 name"
        std::istringstream fields(line);
        std::string kind, word, name;
        fields >> kind >> word;
        // When the second field has ten characters with a dash at index four, it is a date and the
        // line carries a timestamp. Two more words are then read so that word ends on the size and
        // the rest of the line is the name.
        if (word.size() == 10 && word[4] == '-') fields >> word >> word; // the time, then the size
        std::getline(fields >> std::ws, name);
        // The root storage is listed under this name and has no place in the tree.
        if (name == "*root*") continue;
        out[name] = kind == "d" ? kFolder : must_run({"gsf", "cat", file, name}).out;
    }
    return digest(out);
}

TEST(Winss, ReadsCompoundFilesLikeGsf) {
    TP_REQUIRE_TOOL("gsf");
    TP_REQUIRE_TOOL("msibuild");
    ScopedRegistry reg({&kWinssClass});
    ContainerRoot root;
    TempDir dir;
    make_tree(dir / "in", {{"docs/readme.txt", "Read me.\n"},
                           {"docs/sub/data.bin", sample_tree().at("docs/sub/data.bin")},
                           {"empty.txt", ""},
                           {"top.txt", "top\n"}});
    // Run inside dir/in so the stored names are relative, which puts docs/sub nested inside docs.
    must_run({"gsf", "createole", (dir / "t.ole").string(), "docs", "empty.txt", "top.txt"},
             (dir / "in").string());
    const std::string ole = (dir / "t.ole").string();
    const TreeMap want = gsf_view(ole);
    EXPECT_EQ(want.at("docs/sub"), kFolder);
    EXPECT_EQ(read_container(&root.root, ole), want);

    // The same installer database the msi class reads, as plain streams.
    const std::string msi = (dir / "t.msi").string();
    // -s writes the summary fields of a new database, and the next call adds the OLE file as a
    // stream named Extra, so the database holds binary stream content too.
    must_run(
        {"msibuild", msi, "-s", "title", "author", "keywords", "{11111111-2222-3333-4444-555555555555}"});
    must_run({"msibuild", msi, "-a", "Extra", ole});
    EXPECT_EQ(read_container(&root.root, msi), gsf_view(msi));

    auto entries = entries_of(&root.root, ole);
    EXPECT_TRUE(entries["docs"].is_directory());
    EXPECT_EQ(entries["docs/sub/data.bin"].size, 300000);
}

} // namespace
} // namespace tp::fs
