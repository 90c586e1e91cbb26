// tpfs end to end, against the GNU tools on the same trees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>

#include "support/test_env.h"

using tp::test::read_file;
using tp::test::run;
using tp::test::RunResult;
using tp::test::TempDir;
using tp::test::write_file;
namespace fsys = std::filesystem;

namespace {

// Runs the tpfs executable in cwd with args, feeding input to its standard input. The vector is
// taken by value so the program path can be put in front of it.
RunResult tpfs(std::vector<std::string> args, const fsys::path& cwd, const std::string& input = {}) {
    args.insert(args.begin(), tp::test::tpfs_exe());
    return run(args, cwd.string(), input);
}

// Keeps empty pieces between separators but drops the piece after a final separator: "a\0\0b\0"
// gives "a", "", "b". Output that ends with a separator therefore yields no trailing empty name.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

// Names that must survive byte for byte: non-text bytes, a 255-byte name, a newline, leading,
// doubled and trailing blanks, a leading dash that reads as an option without "--", a backslash,
// and a dollar prefix.
const std::vector<std::string> kOddNames = {std::string("bad-\xff\xfe-utf8"),
                                            std::string(255, 'n'),
                                            "with\nnewline",
                                            " blank  spaces ",
                                            "-leading-dash",
                                            "back\\slash",
                                            "$conin"};

// What GNU find reports of a tree, as tpfs ls -lR prints it: attributes, size, time, path
// (folders with '/'), sorted. The times keep their nanoseconds in a second list.
struct Listing {
    // One line per entry in the tpfs -l form, sorted by path.
    std::vector<std::string> lines;
    // Each entry is "path seconds.fraction" as find prints it, sorted, so nanosecond differences
    // show up that the whole-second lines hide.
    std::vector<std::string> exact_times;
};

// Formats t as UTC in the fixed 20-character form the listing uses, e.g. 1700000000 gives
// 2023-11-14T22:13:20Z.
std::string iso(time_t t) {
    char buf[40];
    struct tm tm;
    gmtime_r(&t, &tm);
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

Listing find_listing(const fsys::path& top) {
    // Each record holds mode, size, mtime with fraction, type letter and path relative to top.
    // Fields are tab-separated and records NUL-terminated, so names with newlines stay in one
    // record, and -mindepth 1 leaves top itself out.
    RunResult r = run({"find", top.string(), "-mindepth", "1", "-printf", "%M\\t%s\\t%T@\\t%y\\t%P\\0"});
    EXPECT_EQ(r.status, 0) << r.err;
    Listing out;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& rec : split(r.out, '\0')) {
        std::vector<std::string> f = split(rec, '\t');
        // Records with fewer than five fields are skipped, and this also drops empty ones.
        if (f.size() < 5) continue;
        // The path is taken as everything after the fourth tab rather than f[4], so a name holding
        // a tab would still be whole. For "-rw-r--r--\t5\t1700000000.5\tf\tx" the offset is
        // 10+1+12+1+4 = 28.
        std::string path = rec.substr(f[0].size() + f[1].size() + f[2].size() + f[3].size() + 4);
        if (f[3] == "d") path += "/";
        // Only whole seconds go into the line, and the fraction is kept in exact_times.
        time_t secs = static_cast<time_t>(std::floor(std::stod(f[2])));
        char size[32];
        // The size is right-aligned in 12 columns, so a line is mode(10), blank, size(12), blank,
        // time(20), blank, path, and the path starts at column 45.
        snprintf(size, sizeof size, "%12s", f[1].c_str());
        rows.emplace_back(path, f[0] + " " + size + " " + iso(secs) + " " + path);
        out.exact_times.push_back(path + " " + f[2]);
    }
    // Rows are sorted by path first, the same key tpfs_listing sorts by.
    std::sort(rows.begin(), rows.end());
    for (auto& [p, line] : rows)
        out.lines.push_back(line);
    std::sort(out.exact_times.begin(), out.exact_times.end());
    return out;
}

// Folder sizes belong to the file system (4096 on ext4, the entry count on tmpfs).
std::vector<std::string> without_folder_sizes(std::vector<std::string> lines) {
    // Drops columns 11 to 23, the size and its blank, from folder lines only: "drwxr-xr-x
    // 4096 2001-..." becomes "drwxr-xr-x 2001-...".
    for (auto& line : lines)
        if (line[0] == 'd') line = line.substr(0, 11) + line.substr(24);
    return lines;
}

std::vector<std::string> tpfs_listing(const fsys::path& top, const fsys::path& cwd) {
    // -lR0 asks for long, recursive lines ended by NUL, as the comparison with find expects, and
    // "--" ends the options.
    RunResult r = tpfs({"ls", "-lR0", "--", top.string()}, cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split(r.out, '\0');
    // Sort by path (the text after the third blank) as find's rows are.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        // The key skips the mode, the blanks padding the size, the size and the time: for
        // "-rw-r-----            5 2023-11-14T22:13:20Z f.txt" the key is "f.txt".
        auto path = [](const std::string& s) {
            size_t p = s.find(' ');
            p = s.find_first_not_of(' ', p);
            p = s.find(' ', p);
            p = s.find(' ', p + 1);
            return s.substr(p + 1);
        };
        return path(a) < path(b);
    });
    return lines;
}

// Contents of every file and the text of every link, by path.
std::map<std::string, std::string> contents(const fsys::path& top) {
    std::map<std::string, std::string> out;
    // The iterator does not follow folder links by default, so each link is recorded by its text
    // and never entered. Folders get no entry of their own.
    for (auto it = fsys::recursive_directory_iterator(top); it != fsys::end(it); ++it) {
        std::string rel = fsys::relative(it->path(), top).string();
        if (it->is_symlink())
            out[rel] = "-> " + fsys::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            out[rel] = read_file(it->path());
    }
    return out;
}

// 10,000 files in 100 folders with sizes up to 20 KB, odd names, links of every kind and
// scattered modification times (whole seconds and fractions).
void make_big_tree(const fsys::path& top) {
    // The seed is fixed, so the tree is the same on every run.
    std::mt19937 rng(42);
    fsys::create_directories(top);
    int made = 0;
    for (int d = 0; d < 100; ++d) {
        // Every seventh folder (0, 7, ..., 98, fifteen of them) gets its files in a nested
        // subfolder.
        fsys::path folder = top / ("folder" + std::to_string(d)) / (d % 7 == 0 ? "nested" : "");
        fsys::create_directories(folder);
        for (int f = 0; f < 100; ++f, ++made) {
            // In folders 0, 10, ..., 90 the first seven files take the odd names, cut to 250 bytes
            // before the folder number is added. The 255-byte name thus becomes 250 n's plus at
            // most "90", which is 252 bytes.
            std::string name = (f < static_cast<int>(kOddNames.size()) && d % 10 == 0)
                                   ? kOddNames[static_cast<size_t>(f)].substr(0, 250) + std::to_string(d)
                                   : "file" + std::to_string(f) + ".dat";
            // Sizes run from 0 to 19999 bytes of random content.
            std::string body(rng() % 20000, '\0');
            for (auto& c : body)
                c = static_cast<char>(rng());
            write_file(folder / name, body);
            // Access and modification times fall in [1e9, 1.1e9) seconds. The modification time
            // gets random nanoseconds when f is not a multiple of 3 and none otherwise, so
            // whole-second and fractional times both occur.
            struct timespec times[2] = {{static_cast<time_t>(1e9 + rng() % 100000000), 0},
                                        {static_cast<time_t>(1e9 + rng() % 100000000),
                                         static_cast<long>(f % 3 ? rng() % 1000000000 : 0)}};
            utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
        }
    }
    // Links to a file, to a folder, up to the parent and to nothing; all are relative except the
    // dangling one.
    symlink("folder1/file1.dat", (top / "link_file").c_str());
    symlink("folder2", (top / "link_folder").c_str());
    symlink("..", (top / "folder3/link_up").c_str());
    symlink("/nonexistent", (top / "link_dangling").c_str());
    // folder5's times are set after its files are written, so no later write changes them, and its
    // mtime carries 555 ns.
    struct timespec dir_times[2] = {{1200000000, 0}, {1200000000, 555}};
    utimensat(AT_FDCWD, (top / "folder5").c_str(), dir_times, 0);
    ASSERT_EQ(made, 10000);
}

} // namespace

TEST(Tpfs, UsageAndFailuresHaveTheirExitStatus) {
    TempDir dir;
    // Usage errors exit 2, failures of an operation exit 1, and --help exits 0.
    EXPECT_EQ(tpfs({}, dir.path()).status, 2);
    EXPECT_EQ(tpfs({"frobnicate"}, dir.path()).status, 2);
    EXPECT_EQ(tpfs({"ls", "-Z"}, dir.path()).status, 2);
    RunResult help = tpfs({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    // Each command must appear in the help text indented by two blanks and followed by a blank.
    for (const char* cmd : {"ls", "stat", "cat", "cp", "mv", "rm", "mkdir", "info", "test", "detect"})
        EXPECT_NE(help.out.find(std::string("  ") + cmd + " "), std::string::npos) << cmd;
    RunResult missing = tpfs({"stat", "nothing-here"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(tpfs({"cp", "only-one"}, dir.path()).status, 2);
}

TEST(Tpfs, OddNamesListCopyMoveAndDelete) {
    TempDir dir;
    fsys::create_directories(dir / "src/sub");
    for (const auto& name : kOddNames)
        write_file(dir / "src" / name, "content of " + name);
    write_file(dir / "src/sub/inner", "inner");

    // -1 prints names only and 0 ends each with NUL, so the newline name stays one name. The names
    // must come out in the order std::sort gives.
    RunResult ls = tpfs({"ls", "-10", "src"}, dir.path());
    ASSERT_EQ(ls.status, 0) << ls.err;
    std::vector<std::string> names = split(ls.out, '\0');
    std::vector<std::string> expected = kOddNames;
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    ASSERT_EQ(tpfs({"cp", "-r", "src", "copy"}, dir.path()).status, 0);
    // The recursive copy must reproduce every odd name with its content.
    EXPECT_EQ(contents(dir / "copy"), contents(dir / "src"));
    ASSERT_EQ(tpfs({"mv", "copy", "moved"}, dir.path()).status, 0);
    EXPECT_FALSE(fsys::exists(dir / "copy"));
    for (const auto& name : kOddNames) {
        SCOPED_TRACE(name);
        // "--" keeps -leading-dash from reading as an option. Each name is copied out, checked by
        // stat, which must print it exactly followed by a newline, and then removed.
        ASSERT_EQ(tpfs({"cp", "--", "moved/" + name, "one"}, dir.path()).status, 0);
        EXPECT_EQ(read_file(dir / "one"), "content of " + name);
        RunResult st = tpfs({"stat", "--", "moved/" + name}, dir.path());
        EXPECT_NE(st.out.find("name: " + name + "\n"), std::string::npos);
        ASSERT_EQ(tpfs({"rm", "--", "moved/" + name}, dir.path()).status, 0);
        EXPECT_FALSE(fsys::exists(dir / "moved" / name));
        fsys::remove(dir / "one");
    }
    ASSERT_EQ(tpfs({"rm", "-r", "moved"}, dir.path()).status, 0);
    EXPECT_FALSE(fsys::exists(dir / "moved"));
}

TEST(Tpfs, ListingFormsAndStat) {
    TempDir dir;
    fsys::create_directories(dir / "d/sub");
    write_file(dir / "d/f.txt", "12345");
    chmod((dir / "d/f.txt").c_str(), 0640);
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    utimensat(AT_FDCWD, (dir / "d/f.txt").c_str(), times, 0);
    symlink("sub", (dir / "d/lnk").c_str());

    RunResult r = tpfs({"ls", "-l", "d"}, dir.path());
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_EQ(lines.size(), 3u);
    // Mode 0640 shows as -rw-r-----, the 5 bytes are padded to 12 columns, and the mtime is
    // printed in UTC.
    EXPECT_EQ(lines[0], "-rw-r-----            5 2023-11-14T22:13:20Z f.txt");
    // A link's size is its text length, 3 for "sub". Its time is not fixed, so only the parts
    // before and after it are compared.
    EXPECT_EQ(lines[1].substr(0, 24), "lrwxrwxrwx            3 ");
    EXPECT_EQ(lines[1].substr(43), "Z lnk");
    EXPECT_EQ(lines[2].substr(0, 4), "drwx");
    EXPECT_EQ(lines[2].size(), 24 + 20 + 4u); // attributes and size, "YYYY-MM-DDTHH:MM:SSZ", " sub"
    EXPECT_EQ(lines[2].substr(44), " sub");
    // -1R prints names only, with folders marked by a trailing slash.
    EXPECT_EQ(tpfs({"ls", "-1R", "d"}, dir.path()).out, "f.txt\nlnk\nsub/\n");
    EXPECT_EQ(tpfs({"ls", "d/f.txt"}, dir.path()).out, "d/f.txt\n");
    // sub is empty, so the listing through the link prints nothing.
    EXPECT_EQ(tpfs({"ls", "d/lnk/"}, dir.path()).out, ""); // a link to a folder is entered

    RunResult st = tpfs({"stat", "d/lnk"}, dir.path());
    for (const char* key : {"name: lnk\n", "type: link\n", "link target: sub\n", "link to folder: yes\n",
                            "class: host\n", "layout: unix\n", "size: 3\n"})
        EXPECT_NE(st.out.find(key), std::string::npos) << key << st.out;
    st = tpfs({"stat", "d/f.txt"}, dir.path());
    EXPECT_NE(st.out.find("modified: 2023-11-14T22:13:20Z\n"), std::string::npos);
    // Its times were set after it was made: the creation time is that older write time.
    EXPECT_NE(st.out.find("created: 2023-11-14T22:13:20Z\n"), std::string::npos) << st.out;
    // The mode is printed in octal with the file-type bits: 0100640 for a regular file with
    // permissions 0640.
    EXPECT_NE(st.out.find("mode: 0100640\n"), std::string::npos);
    EXPECT_EQ(tpfs({"cat", "d/f.txt", "d/f.txt"}, dir.path()).out, "1234512345");
}

TEST(Tpfs, OverwriteNeedsForceOffATerminal) {
    TempDir dir;
    write_file(dir / "a", "new");
    write_file(dir / "b", "old");
    // Here cp without -f leaves the target alone, warns on stderr and still exits 0.
    RunResult r = tpfs({"cp", "a", "b"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos);
    EXPECT_EQ(read_file(dir / "b"), "old");
    r = tpfs({"mv", "a", "b"}, dir.path());
    EXPECT_EQ(read_file(dir / "a"), "new"); // the source of a skipped move stays
    EXPECT_EQ(read_file(dir / "b"), "old");
    EXPECT_EQ(tpfs({"cp", "-f", "a", "b"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "b"), "new");
    fsys::create_directories(dir / "d");
    EXPECT_EQ(tpfs({"cp", "d", "e"}, dir.path()).status, 1);             // a folder needs -r
    EXPECT_EQ(tpfs({"cp", "-r", "d", "d/inner"}, dir.path()).status, 1); // into itself
    EXPECT_FALSE(fsys::exists(dir / "d/inner"));
    EXPECT_EQ(tpfs({"rm", "d"}, dir.path()).status, 1); // a folder needs -r
    // mkdir of an existing folder fails, while -p makes every missing level.
    EXPECT_EQ(tpfs({"mkdir", "d"}, dir.path()).status, 1);
    EXPECT_EQ(tpfs({"mkdir", "-p", "d/x/y"}, dir.path()).status, 0);
    EXPECT_TRUE(fsys::is_directory(dir / "d/x/y"));
}

// cp and mv run the panes' transfer: what the command line means stays as it meant. A name with a
// star is a name (the panes would read "*.txt" as a rename mask); -v tells every file; a source
// that fails does not stop the next one.
TEST(Tpfs, CommandLineMeaningsOverThePanesTransfer) {
    TempDir dir;
    write_file(dir / "a", "alpha");
    write_file(dir / "b", "beta");
    fsys::create_directories(dir / "d/sub");
    write_file(dir / "d/sub/c", "gamma");
    // The star is taken literally, so the new name is b*.txt and no b.txt appears.
    ASSERT_EQ(tpfs({"mv", "b", "b*.txt"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "b*.txt"), "beta");
    EXPECT_FALSE(fsys::exists(dir / "b.txt"));

    RunResult r = tpfs({"cp", "-rv", "d", "copy"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // -v writes to stderr a header naming the source as class:path, then one numbered line per
    // file copied. sub/c is the only file, so there is one such line.
    EXPECT_EQ(r.err, "File host:" + (dir / "d").string() + "\n1: " + (dir / "copy/sub/c").string() + "...\n");

    fsys::create_directories(dir / "into");
    // The missing source is reported and sets the exit status to 1, yet a is still copied into the
    // folder into.
    r = tpfs({"cp", "missing", "a", "into"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tpfs: missing: No such file or directory\n");
    EXPECT_EQ(read_file(dir / "into/a"), "alpha");
}

// rm --trash of a folder: what is in it goes to the trash (it was removed for good), and the
// emptied folders go.
TEST(Tpfs, RemoveIntoTheTrashKeepsAFoldersFiles) {
    TempDir dir;
    fsys::create_directories(dir / "d/sub");
    write_file(dir / "d/sub/f", "keep me");
    const std::string data = (dir / "data").string();
    // env points the trash at data: with XDG_DATA_HOME set, the trash lives in
    // $XDG_DATA_HOME/Trash with its files in Trash/files. f lands there directly, not inside a
    // trashed d.
    RunResult r = run({"env", "XDG_DATA_HOME=" + data, "HOME=" + dir.str(), tp::test::tpfs_exe(), "rm", "-r",
                       "--trash", "d"},
                      dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fsys::exists(dir / "d"));
    EXPECT_EQ(read_file(dir / "data/Trash/files/f"), "keep me");
}

TEST(Tpfs, TenThousandFilesLikeTheGnuTools) {
    TP_REQUIRE_TOOL("cp");
    TP_REQUIRE_TOOL("find");
    TempDir dir;
    make_big_tree(dir / "tree");

    // ls -l: the same names, sizes, attributes and times as find reports.
    Listing original = find_listing(dir / "tree");
    // 10000 files, 100 top folders, 15 nested folders and 4 links.
    EXPECT_EQ(original.lines.size(), 10000u + 100 + 15 + 4);
    // tpfs ls must match find line for line, with times to the second.
    EXPECT_EQ(tpfs_listing(dir / "tree", dir.path()), original.lines);

    // cp -r against cp -a: names, sizes, contents, link texts and modification times.
    ASSERT_EQ(run({"cp", "-a", (dir / "tree").string(), (dir / "gnu").string()}).status, 0);
    RunResult cp = tpfs({"cp", "-r", "tree", "ours"}, dir.path());
    ASSERT_EQ(cp.status, 0) << cp.err;
    Listing gnu = find_listing(dir / "gnu"), ours = find_listing(dir / "ours");
    EXPECT_EQ(ours.lines, gnu.lines);
    EXPECT_EQ(ours.exact_times, gnu.exact_times);
    EXPECT_EQ(contents(dir / "ours"), contents(dir / "gnu"));

    // mv, inside one file system and onto another one where the machine has it (copy and delete).
    std::vector<fsys::path> places = {dir / "moved"};
    struct stat here, shm;
    // /dev/shm is added only when it is on a different device from the scratch folder and
    // writable, so the move there must copy and then delete.
    if (stat("/dev/shm", &shm) == 0 && stat(dir.str().c_str(), &here) == 0 && shm.st_dev != here.st_dev &&
        access("/dev/shm", W_OK) == 0)
        places.push_back(fsys::path("/dev/shm") / dir.path().filename());
    for (const fsys::path& place : places) {
        SCOPED_TRACE(place);
        RunResult mv = tpfs({"mv", "ours", place.string()}, dir.path());
        ASSERT_EQ(mv.status, 0) << mv.err;
        EXPECT_FALSE(fsys::exists(dir / "ours"));
        Listing moved = find_listing(place);
        EXPECT_EQ(moved.exact_times, gnu.exact_times);
        EXPECT_EQ(without_folder_sizes(moved.lines), without_folder_sizes(gnu.lines)); // another fs
        // Moving back with GNU mv restores ours for the next place and for the steps below.
        ASSERT_EQ(run({"mv", place.string(), (dir / "ours").string()}).status, 0);
    }
    ASSERT_EQ(run({"mv", (dir / "gnu").string(), (dir / "gnu-moved").string()}).status, 0);
    EXPECT_EQ(contents(dir / "ours"), contents(dir / "gnu-moved"));

    // rm -r removes everything, links included, and nothing they point to.
    write_file(dir / "outside", "stays");
    // An absolute link out of the tree, which rm -r must remove without touching outside.
    symlink((dir / "outside").c_str(), (dir / "ours/to_outside").c_str());
    ASSERT_EQ(tpfs({"rm", "-r", "ours"}, dir.path()).status, 0);
    ASSERT_EQ(run({"rm", "-r", (dir / "gnu-moved").string()}).status, 0);
    EXPECT_FALSE(fsys::exists(dir / "ours"));
    EXPECT_EQ(read_file(dir / "outside"), "stays");
    // The original tree is listed again to show that none of the copies, moves or removals reached
    // it.
    EXPECT_EQ(find_listing(dir / "tree").lines, original.lines);
}

TEST(Tpfs, CopiesOutOfArchivesLikeTheirOwnTools) {
    TP_REQUIRE_TOOL("zip");
    TP_REQUIRE_TOOL("unzip");
    TempDir dir;
    fsys::create_directories(dir / "src/sub");
    write_file(dir / "src/a.txt", "alpha");
    write_file(dir / "src/sub/b.bin", std::string(70000, 'b'));
    // zip runs inside src, so archive paths start at a.txt and sub/.
    ASSERT_EQ(run({"zip", "-qr", (dir / "t.zip").string(), "."}, (dir / "src").string()).status, 0);
    ASSERT_EQ(run({"unzip", "-q", (dir / "t.zip").string(), "-d", (dir / "theirs").string()}).status, 0);
    // With a trailing slash, t.zip/ is the archive's root folder, so its contents go into ours and
    // are matched against what unzip extracted.
    RunResult cp = tpfs({"cp", "-r", "t.zip/", "ours"}, dir.path());
    ASSERT_EQ(cp.status, 0) << cp.err;
    EXPECT_EQ(contents(dir / "ours"), contents(dir / "theirs"));
    // Dots work inside the archive: sub/.. is the archive root.
    EXPECT_EQ(tpfs({"cat", "t.zip/sub/../a.txt"}, dir.path()).out, "alpha");
    EXPECT_EQ(tpfs({"ls", "-1", "t.zip/sub/.."}, dir.path()).out, "a.txt\nsub\n");
    EXPECT_EQ(tpfs({"ls", "-1", "t.zip"}, dir.path()).out, "t.zip\n"); // the file itself
    // detect prints 0 and test exits 0 for the archive, and info on a folder inside it names the
    // zip class.
    EXPECT_EQ(tpfs({"detect", "t.zip"}, dir.path()).out, "0\n");
    EXPECT_EQ(tpfs({"test", "t.zip"}, dir.path()).status, 0);
    RunResult info = tpfs({"info", "t.zip/sub"}, dir.path());
    EXPECT_NE(info.out.find("class: zip\n"), std::string::npos);
}

TEST(Tpfs, PathsNearPathMax) {
    TempDir dir;
    // Folders of 200 bytes down to a file whose absolute path is a few bytes short of PATH_MAX.
    fsys::path deep = dir.path();
    std::string segment(200, 'd');
    // Adds 200-byte folders while one more, with its slashes, stays under PATH_MAX - 40, leaving
    // room for the file name.
    while (deep.string().size() + 1 + segment.size() + 1 < PATH_MAX - 40)
        deep /= segment;
    fsys::create_directories(deep);
    // The file name fills the path to PATH_MAX - 3 bytes: with PATH_MAX 4096 the full path is 4093
    // bytes. The name stays at most 238 bytes, since the folders take at least 3854.
    fsys::path file = deep / std::string(PATH_MAX - 3 - deep.string().size() - 1, 'f');
    write_file(file, "deep");
    ASSERT_GE(file.string().size(), static_cast<size_t>(PATH_MAX - 3));
    // Same length as the original, with the last character changed to g.
    fsys::path copy = file.string().substr(0, file.string().size() - 1) + "g";
    ASSERT_EQ(tpfs({"cp", file.string(), copy.string()}, dir.path()).status, 0);
    EXPECT_EQ(read_file(copy), "deep");
    EXPECT_EQ(tpfs({"cat", copy.string()}, dir.path()).out, "deep");
    EXPECT_NE(tpfs({"ls", "-l", deep.string()}, dir.path()).out.find(copy.filename().string()),
              std::string::npos);
    // Appending xyz brings the path to PATH_MAX bytes, so the move fails with status 1 and the
    // source stays.
    ASSERT_EQ(tpfs({"mv", copy.string(), file.string() + "xyz"}, dir.path()).status, 1); // PATH_MAX: too long
    EXPECT_TRUE(fsys::exists(copy));
    // rm -r from the first segment down removes the whole chain.
    ASSERT_EQ(tpfs({"rm", "-r", (dir / segment).string()}, dir.path()).status, 0);
    EXPECT_FALSE(fsys::exists(dir / segment));
}
