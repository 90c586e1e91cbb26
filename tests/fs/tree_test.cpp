/*
 * Exercises tree operations on a host driver over a scratch folder: listing a tree or a selection
 * into a flat node list, then copying, counting, removing and walking. It also covers making local
 * copies of single files and filling them. Each list is a vector of nodes linked by parent,
 * first-child and next-sibling indices, with a negative index meaning none and node 0 as the first
 * top-level entry. list_tree or list_selection runs first, and its list is then handed to
 * copy_tree, remove_tree or walk_tree. The fixture's tree holds a link to a file, a link back up
 * and a dangling link, so each operation is checked for how it treats links.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "fs/classes.h"
#include "fs/fs_test_support.h"
#include "fs/host.h"
#include "support/test_env.h"

using namespace tp::fs;
using tp::test::read_file;
using tp::test::TempDir;
using tp::test::write_file;
namespace fsys = std::filesystem;

namespace {

struct TreeFixture : ::testing::Test {
    TempDir dir;
    tp::test::ScopedRoot root;
    FSDriver* host = nullptr;
    void SetUp() override {
        // host is mounted at the scratch folder, so paths like "src" are relative to it, and it is
        // released in TearDown.
        host = kHostClass.mount_path(&root.root, nullptr, dir.str(), kOpenProbe, {});
        fsys::create_directories(dir / "src/sub/deeper");
        write_file(dir / "src/a.txt", "alpha");
        write_file(dir / "src/sub/b.txt", "beta");
        write_file(dir / "src/sub/deeper/c.txt", "gamma");
        symlink("a.txt", (dir / "src/link_a").c_str());
        symlink("..", (dir / "src/sub/loop").c_str()); // a link back up: never followed
        symlink("/nonexistent/target", (dir / "src/dangling").c_str());
    }
    void TearDown() override { driver_release(&host); }
};

// The tree as "path -> kind:content" for comparison.
std::map<std::string, std::string> snapshot(const fsys::path& top) {
    std::map<std::string, std::string> out;
    for (auto it = fsys::recursive_directory_iterator(top); it != fsys::end(it); ++it) {
        std::string rel = fsys::relative(it->path(), top).string();
        if (it->is_symlink()) {
            out[rel] = "link:" + fsys::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "dir";
        } else {
            out[rel] = "file:" + read_file(it->path());
        }
    }
    return out;
}

} // namespace

TEST_F(TreeFixture, ListTreeChainsSiblingsAndChildren) {
    FSTreeList list;
    ASSERT_EQ(list_tree(host, "src", &list), 0);
    std::map<std::string, int> seen;
    // Follows each sibling chain from i and recurses into first children, counting each full path.
    // A child whose parent index does not point back fails the test.
    std::function<void(int, const std::string&)> visit = [&](int i, const std::string& prefix) {
        for (; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
            const FSTreeNode& n = list[static_cast<size_t>(i)];
            std::string p = prefix + n.entry.name;
            ++seen[p];
            if (n.first_child >= 0) {
                EXPECT_EQ(list[static_cast<size_t>(n.first_child)].parent, i);
                visit(n.first_child, p + "/");
            }
        }
    };
    visit(0, "");
    EXPECT_EQ(seen.size(), list.size()); // every node reached once from node 0
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_TRUE(seen.count("sub/loop"));
    EXPECT_FALSE(seen.count("sub/loop/a.txt"));

    FSTreeList sel;
    // The selected names become top-level siblings in the order given, each with its subtree: sub,
    // b.txt, loop, deeper, c.txt and a.txt make 6 nodes.
    ASSERT_EQ(list_selection(host, "src", {"sub", "a.txt"}, true, &sel), 0);
    EXPECT_EQ(sel[0].entry.name, "sub");
    EXPECT_EQ(sel[static_cast<size_t>(sel[0].next_sibling)].entry.name, "a.txt");
    EXPECT_EQ(sel.size(), 6u);
    // A selected name that does not exist fails the whole call.
    EXPECT_EQ(list_selection(host, "src", {"nothing"}, true, &sel), -1);
}

TEST_F(TreeFixture, CopyTreeRecreatesLinksAndKeepsTimes) {
    struct timespec times[2] = {{1300000000, 0}, {1300000000, 123456789}};
    // sub's time is set before copying. The copy must set it on dst/sub after that folder's
    // contents are written, because creating them would change it.
    utimensat(AT_FDCWD, (dir / "src/sub").c_str(), times, 0);
    FSTreeList list;
    ASSERT_EQ(list_tree(host, "src", &list), 0);
    ASSERT_EQ(host->cls->make_dir(host, "dst", kTimeAllOnes), 0);
    std::vector<std::string> lines;
    FSCopyParams p;
    p.user = &lines;
    // Each progress line goes into the vector through user, and the first names the source folder
    // with its class.
    p.text = [](const std::string& line, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(line);
    };
    ASSERT_EQ(copy_tree(host, "dst", host, "src", list, &p), 0);
    // Links come out with the same text, including the dangling and the loop links, not as copies
    // of their targets.
    EXPECT_EQ(snapshot(dir / "src"), snapshot(dir / "dst"));
    EXPECT_EQ(lines.front(), "File host:" + dir.str() + "/src\n");
    struct stat st;
    stat((dir / "dst/sub").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

// A link that was in the target before the copy is never entered: the folder that would go
// through it is refused (ELOOP) and nothing lands where the link points; the rest is copied.
TEST_F(TreeFixture, CopyTreeNeverEntersALinkInTheTarget) {
    fsys::create_directories(dir / "dst");
    fsys::create_directories(dir / "outside");
    symlink((dir / "outside").c_str(), (dir / "dst/sub").c_str());
    FSTreeList list;
    ASSERT_EQ(list_tree(host, "src", &list), 0);
    struct Seen {
        std::vector<std::string> paths;
        std::vector<int> errors;
    } seen;
    FSCopyParams p;
    p.user = &seen;
    // Records the failing path and errno at that moment, and returns 1 so the copy goes on.
    p.failure = [](FSDriver*, const std::string& path, FSCopyParams* params) {
        auto* s = static_cast<Seen*>(params->user);
        s->paths.push_back(path);
        s->errors.push_back(errno);
        return 1;
    };
    ASSERT_EQ(copy_tree(host, "dst", host, "src", list, &p), 0);
    // Only the folder src/sub fails, with ELOOP, so its contents go nowhere and the link already
    // in dst is left as it was.
    EXPECT_EQ(seen.paths, std::vector<std::string>{"src/sub"});
    EXPECT_EQ(seen.errors, std::vector<int>{ELOOP});
    EXPECT_TRUE(fsys::is_empty(dir / "outside"));
    EXPECT_EQ(read_file(dir / "dst/a.txt"), "alpha");
    EXPECT_EQ(fsys::read_symlink(dir / "dst/link_a"), "a.txt");
    EXPECT_EQ(fsys::read_symlink(dir / "dst/sub"), dir / "outside");
}

TEST_F(TreeFixture, CopyTreeAsksBeforeOverwritingAndUnlocksReadOnlyTargets) {
    fsys::create_directories(dir / "dst/sub");
    write_file(dir / "dst/a.txt", "old a");
    write_file(dir / "dst/sub/b.txt", "old b");
    chmod((dir / "dst/a.txt").c_str(), 0444);
    FSTreeList list;
    list_tree(host, "src", &list);
    // Answers by target name: 1 overwrite, 0 skip, 2 always, -1 cancel.
    struct Answers {
        std::map<std::string, int> by_name;
        int otherwise;
        std::vector<std::string> asked;
    } ans{{{"a.txt", 1}, {"b.txt", 0}}, 0, {}};
    FSCopyParams p;
    p.user = &ans;
    p.confirm = [](FSDriver*, const std::string& tp, const FSEntry&, FSDriver*, const std::string&,
                   const FSEntry&, void* user) {
        // Called for targets that already exist. It records the target path and answers by its
        // file name, falling back to otherwise.
        auto* a = static_cast<Answers*>(user);
        a->asked.push_back(tp);
        auto it = a->by_name.find(fsys::path(tp).filename().string());
        return it == a->by_name.end() ? a->otherwise : it->second;
    };
    ASSERT_EQ(copy_tree(host, "dst", host, "src", list, &p), 0);
    EXPECT_EQ(ans.asked.size(), 2u);                      // the links were new
    EXPECT_EQ(read_file(dir / "dst/a.txt"), "alpha");     // overwritten though read-only
    EXPECT_EQ(read_file(dir / "dst/sub/b.txt"), "old b"); // skipped

    // Answering -1 at the first question stops the whole copy with -1, so nothing after it is
    // asked.
    ans = {{}, -1, {}};
    EXPECT_EQ(copy_tree(host, "dst", host, "src", list, &p), -1); // cancelled at the first question
    EXPECT_EQ(ans.asked.size(), 1u);
    // With 2, every later existing target is overwritten without asking, so a.txt, b.txt and the
    // links now in dst cost only one question.
    ans = {{}, 2, {}};
    write_file(dir / "dst/sub/b.txt", "old b");
    EXPECT_EQ(copy_tree(host, "dst", host, "src", list, &p), 0);
    EXPECT_EQ(ans.asked.size(), 1u); // "always" answered once
    EXPECT_EQ(read_file(dir / "dst/sub/b.txt"), "beta");
}

TEST_F(TreeFixture, CopyTreeThroughMemoryAndSpecialFiles) {
    mkfifo((dir / "src/pipe").c_str(), 0600);
    // A memory driver mounted at m, holding nothing yet.
    FSDriver* mem = kMemoryClass.mount_path(&root.root, nullptr, "m", 0, {});
    FSTreeList list;
    list_tree(host, "src", &list);
    int failures = 0;
    FSCopyParams p;
    p.user = &failures;
    p.failure = [](FSDriver*, const std::string&, FSCopyParams* params) {
        ++*static_cast<int*>(params->user);
        return 1; // go on with the rest
    };
    ASSERT_EQ(copy_tree(mem, "", host, "src", list, &p), 0);
    // The pipe, the link back up and the dangling link cannot go into memory.
    EXPECT_EQ(failures, 3);
    FSEntry e;
    ASSERT_EQ(mem->cls->stat(mem, "link_a", &e), 0); // a link to a file became that file
    EXPECT_EQ(e.size, 5);

    FSTreeList back;
    ASSERT_EQ(list_tree(mem, "", &back), 0);
    ASSERT_EQ(host->cls->make_dir(host, "again", kTimeAllOnes), 0);
    // Copying back from memory with no params means no callbacks, and link_a returns as a plain
    // file holding alpha.
    ASSERT_EQ(copy_tree(host, "again", mem, "", back, nullptr), 0);
    EXPECT_EQ(read_file(dir / "again/sub/deeper/c.txt"), "gamma");
    EXPECT_EQ(read_file(dir / "again/link_a"), "alpha");
    driver_release(&mem);
}

TEST_F(TreeFixture, RemoveTreeRemovesLinksNotTheirTargets) {
    fsys::create_directories(dir / "outside");
    write_file(dir / "outside/keep", "k");
    symlink((dir / "outside").c_str(), (dir / "src/to_outside").c_str());
    FSTreeList list;
    // The list is taken after to_outside is added, so remove_tree sees that link.
    list_tree(host, "src", &list);
    FSCount count;
    ASSERT_EQ(count_tree(host, "src", true, &count), 0);
    // sub and deeper; src itself is not counted. The files are a.txt, b.txt, c.txt and the links
    // link_a, loop, dangling and to_outside.
    EXPECT_EQ(count.folders, 2);
    EXPECT_EQ(count.files, 7); // three files, four links
    // src itself stays, emptied.
    ASSERT_EQ(remove_tree(host, "src", list), 0);
    EXPECT_TRUE(fsys::is_empty(dir / "src"));
    EXPECT_EQ(read_file(dir / "outside/keep"), "k");
    // The path through src/.. reaches outside through the folder, not through the removed link.
    EXPECT_EQ(read_file(dir / "src/../outside/keep"), "k");
}

TEST_F(TreeFixture, WalkTreeVisitsDepthFirst) {
    FSTreeList list;
    // Only sub and its subtree are walked.
    list_selection(host, "src", {"sub"}, true, &list);
    std::vector<std::string> order;
    FSWalkParams w;
    w.user = &order;
    // Links come through the file callback, and each callback returns 0 to go on.
    w.file = [](FSDriver*, const std::string& p, const FSEntry&, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back("file " + p);
        return 0;
    };
    w.folder_before = [](FSDriver*, const std::string& p, const FSEntry&, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back("enter " + p);
        return 0;
    };
    w.folder_after = [](FSDriver*, const std::string& p, const FSEntry&, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back("leave " + p);
        return 0;
    };
    ASSERT_EQ(walk_tree(host, "src", list, &w), 0);
    ASSERT_EQ(order.size(), 7u); // sub: b.txt, the link, deeper with c.txt
    EXPECT_EQ(order.front(), "enter src/sub");
    EXPECT_EQ(order.back(), "leave src/sub");
    // deeper's visit is enter, its one file, then leave, with nothing in between.
    auto deeper_enter = std::find(order.begin(), order.end(), "enter src/sub/deeper");
    ASSERT_NE(deeper_enter, order.end());
    EXPECT_EQ(*(deeper_enter + 1), "file src/sub/deeper/c.txt");
    EXPECT_EQ(*(deeper_enter + 2), "leave src/sub/deeper");
}

TEST_F(TreeFixture, LocalCopyAndFill) {
    // local_copy places its copies under temp_dir, here a folder inside the scratch tree.
    root.root.temp_dir = (dir / "tmp").string();
    fsys::create_directories(root.root.temp_dir);
    FSDriver* mem = kMemoryClass.mount_path(&root.root, nullptr, "m", 0, {});
    mem->cls->make_dir(mem, "d", kTimeAllOnes);
    FSEntry rec;
    // The entry passed with kOpenNew gives the new file its modification time.
    rec.mtime = 1400000000;
    FSFile* f = mem->cls->open_file(mem, "d/inner.txt", kOpenNew, &rec);
    f->ops->write(f, "inside", 6);
    file_close(&f);

    f = mem->cls->open_file(mem, "d/inner.txt", kOpenRead, nullptr);
    std::string local;
    // A memory file gets a host copy in a folder below tmp/zz that keeps its name, content and
    // mtime.
    FSFile* copy = local_copy(f, "zz", &local);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(fsys::path(local).filename(), "inner.txt");
    EXPECT_EQ(fsys::path(local).parent_path().parent_path(), dir / "tmp/zz");
    EXPECT_EQ(read_file(local), "inside");
    struct stat st;
    stat(local.c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1400000000);
    file_close(&copy);
    file_close(&f);

    write_file(dir / "h.txt", "host file");
    f = host->cls->open_file(host, "h.txt", kOpenUpdate, nullptr);
    copy = local_copy(f, "zz", &local);
    EXPECT_EQ(copy, f); // a host file is its own local copy
    EXPECT_EQ(local, (dir / "h.txt").string());
    file_close(&copy);
    // Filling with 'Z' keeps the size, so the nine-byte host file becomes nine Z's.
    EXPECT_EQ(fill_file(f, 'Z', false), 0);
    file_close(&f);
    EXPECT_EQ(read_file(dir / "h.txt"), "ZZZZZZZZZ");

    write_file(dir / "big.bin", std::string(25000, '\0'));
    f = host->cls->open_file(host, "big.bin", kOpenUpdate, nullptr);
    // With true, the test expects random bytes rather than the given value. Of 25000 uniform bytes
    // about 25000/256 ≈ 98 would be zero, so between 1 and 999 zeros stands apart from both an
    // unchanged file and a fill with 0.
    EXPECT_EQ(fill_file(f, 0, true), 0);
    file_close(&f);
    std::string filled = read_file(dir / "big.bin");
    EXPECT_EQ(filled.size(), 25000u);
    EXPECT_GT(std::count(filled.begin(), filled.end(), '\0'), 0);
    EXPECT_LT(std::count(filled.begin(), filled.end(), '\0'), 1000);
    driver_release(&mem);
}
