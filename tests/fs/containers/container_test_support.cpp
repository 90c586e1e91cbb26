/*
 * Builds sample trees and writes them to disk, and reads containers back through the layer.
 * Reading goes resolve, then walk, then read_file_of, then digest. It also packs host files into
 * new containers with mount_path, a copy and container_finish, and runs external programs.
 * read_going_back measures how many bytes backward seeks inside a member cost. Each resolved
 * location holds a driver reference that the helper releases, except in mount, which hands it to
 * the caller.
 */
#include "fs/containers/container_test_support.h"

#include "fs/containers/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace tp::test {

using namespace tp::fs;

// data.bin has 300000 bytes: every seventh byte comes from a linear congruential generator, and
// the rest cycle 'a' to 'm' (i = 1 gives 'b'). The file is partly compressible and partly noise.
TreeMap sample_tree() {
    std::string binary;
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245 + 12345;
        binary.push_back(static_cast<char>(i % 7 == 0 ? x >> 16 : 'a' + i % 13));
    }
    // 5 + 60 + 1 + 60 = 126 bytes, so the file name below makes a path past 100 bytes. Each parent
    // folder is listed too, as a listing would show it.
    const std::string deep = "deep/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    return {
        {"docs", kFolder},
        {"docs/readme.txt", "Read me.\n"},
        {"docs/empty.txt", ""},
        {"docs/sub", kFolder},
        {"docs/sub/data.bin", binary},
        {"empty folder", kFolder},
        {"name with spaces.txt", "spaces\n"},
        {"Überblick", kFolder},
        {"Überblick/naïve café.txt", "UTF-8 names\n"},
        {"deep", kFolder},
        {deep.substr(0, deep.rfind('/')), kFolder},
        {deep, kFolder},
        {deep + "/long file name beyond the hundred bytes of a tar header.txt", "long\n"},
    };
}

// Parents are created with each file, so the result does not depend on map order.
void make_tree(const std::filesystem::path& dir, const TreeMap& tree) {
    for (const auto& [path, content] : tree) {
        if (content == kFolder)
            std::filesystem::create_directories(dir / path);
        else {
            std::filesystem::create_directories((dir / path).parent_path());
            write_file(dir / path, content);
        }
    }
}

// Contents of 64 bytes or fewer stay verbatim, which keeps kFolder and short texts unchanged. A
// 300000-byte file becomes "<300000 bytes, crc xxxxxxxx>".
TreeMap digest(const TreeMap& tree) {
    TreeMap out;
    for (const auto& [path, content] : tree) {
        if (content.size() <= 64) {
            out[path] = content;
            continue;
        }
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        char text[64];
        std::snprintf(text, sizeof text, "<%zu bytes, crc %08lx>", content.size(), crc);
        out[path] = text;
    }
    return out;
}

FSDriver* mount(FSRoot* root, const std::string& path) {
    FSResolved r;
    // The trailing '/' makes resolve enter the container as a folder, which mounts it.
    if (resolve(root, path + "/", registry(), &r) != 0) return nullptr;
    FSDriver* d = r.location.driver;
    // Taking the driver out of the location hands its reference to the caller, who releases it
    // with driver_release.
    r.location.driver = nullptr;
    return d;
}

std::string read_file_of(FSDriver* d, const std::string& path) {
    FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
    if (!f) return "<error: open " + std::string(std::strerror(errno)) + ">";
    std::string out;
    char buf[65536];
    // Reads until read returns 0. A negative result replaces everything read so far with the error
    // text.
    for (int64_t r; (r = f->ops->read(f, buf, sizeof buf)) != 0;) {
        if (r < 0) {
            out = "<error: read " + std::string(std::strerror(errno)) + ">";
            break;
        }
        out.append(buf, static_cast<size_t>(r));
    }
    file_close(&f);
    return out;
}

void walk(FSDriver* d, const std::string& folder, const std::string& rel, TreeMap* out) {
    FSDir* dir = d->cls->open_dir(d, folder);
    if (!dir) {
        (*out)["<error>"] = "open_dir " + folder;
        return;
    }
    FSEntry e;
    // Entries are gathered and the handle closed before recursing, so no directory stays open
    // while subfolders are walked.
    std::vector<FSEntry> entries;
    while (dir->ops->next(dir, &e) == 0)
        entries.push_back(e);
    dir_close(&dir);
    for (const FSEntry& c : entries) {
        const std::string path = folder.empty() ? c.name : folder + "/" + c.name;
        const std::string name = rel.empty() ? c.name : rel + "/" + c.name;
        if (c.is_directory()) {
            (*out)[name] = kFolder;
            walk(d, path, name, out);
        } else {
            std::string content = read_file_of(d, path);
            // A listed size that differs from the bytes actually read shows up in the digest as an
            // appended "<size N>".
            if (static_cast<int64_t>(content.size()) != c.size)
                content += "<size " + std::to_string(c.size) + ">";
            (*out)[name] = content;
        }
    }
}

TreeMap read_container(FSRoot* root, const std::string& path) {
    FSResolved r;
    // A non-empty file_name means the path ended in a file, not a folder, so there is nothing to
    // walk.
    if (resolve(root, path + "/", registry(), &r) != 0 || !r.file_name.empty()) {
        if (r.location.driver) location_release(&r.location);
        return {{"<error>", "resolve " + path}};
    }
    TreeMap out;
    walk(r.location.driver, r.location.folder, "", &out);
    location_release(&r.location);
    return digest(out);
}

std::string read_through(FSRoot* root, const std::string& path) {
    FSResolved r;
    if (resolve(root, path, registry(), &r) != 0) return "<error: resolve>";
    // The member path inside the driver joins the resolved folder and file name.
    const std::string inner = r.location.folder.empty() ? r.file_name : r.location.folder + "/" + r.file_name;
    std::string out = read_file_of(r.location.driver, inner);
    location_release(&r.location);
    return out;
}

void pack_tree(FSRoot* root, const FSDriverClass& cls, const std::string& source, const std::string& target,
               const std::string& argument) {
    FSDriver* host = root->host;
    FSDriver* d = cls.mount_path(root, host, target.substr(1), 0, argument);
    ASSERT_NE(d, nullptr);
    FSTreeList list;
    ASSERT_EQ(list_tree(host, source.substr(1), &list), 0);
    FSCopyParams params;
    // Copies the listed source tree to the container's root "". container_finish must succeed
    // before the driver is released.
    EXPECT_EQ(copy_tree(d, "", host, source.substr(1), list, &params), 0);
    EXPECT_EQ(container_finish(d), 0);
    driver_release(&d);
}

void pack_one(FSRoot* root, const FSDriverClass& cls, const std::string& target, const std::string& source) {
    FSDriver* host = root->host;
    FSDriver* d = cls.mount_path(root, host, target.substr(1), 0, "");
    ASSERT_NE(d, nullptr);
    FSCopyParams params;
    const std::string name = std::filesystem::path(source).filename().string();
    EXPECT_EQ(copy_file(d, host, name, source.substr(1), nullptr, &params), 1);
    EXPECT_EQ(container_finish(d), 0);
    driver_release(&d);
}

RunResult must_run(const std::vector<std::string>& argv, const std::string& cwd) {
    RunResult r = run(argv, cwd);
    EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err << r.out;
    return r;
}

std::string wordy_text(size_t n, unsigned seed) {
    static const char* const kWords[] = {"the", "file", "manager", "shows", "two", "panes", "of", "folders",
                                         "and", "archives", "copy", "move", "pack", "delete", "with", "care"};
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(n + 16);
    // Deterministic for a seed: random words, a newline about once in 12, a number about once in
    // 7. The result is cut to exactly n bytes.
    while (s.size() < n) {
        s += kWords[gen() % 16];
        s += gen() % 12 == 0 ? '\n' : ' ';
        if (gen() % 7 == 0) s += std::to_string(gen() % 100000);
    }
    s.resize(n);
    return s;
}

namespace {

// rchar counts bytes the process has passed through read calls. It is 0 when /proc/self/io cannot
// be read.
uint64_t bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

} // namespace

uint64_t read_going_back(FSDriver* d, const std::string& path, const std::string& data, int steps, int64_t step) {
    FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
    EXPECT_NE(f, nullptr) << path;
    if (!f) return 0;
    const auto size = static_cast<int64_t>(data.size());
    char buf[64];
    // To the end first, as Ctrl+End does.
    EXPECT_EQ(f->ops->seek(f, size - 16, kSeekSet), 0);
    EXPECT_EQ(f->ops->read(f, buf, 16), 16);
    const uint64_t before = bytes_read_so_far();
    int64_t at = size;
    // With size 1000, step 100 and 20 steps, reads happen at 893, 793, and so on down to 93. The
    // loop then stops because 93 is not greater than step. The -7 keeps each position off the step
    // boundaries.
    for (int i = 1; i <= steps && at > step; ++i) {
        at = size - i * step - 7;
        EXPECT_EQ(f->ops->seek(f, at, kSeekSet), 0);
        const int64_t got = f->ops->read(f, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<int64_t>(got, 0))),
                  data.substr(static_cast<size_t>(at), sizeof buf))
            << "at " << at;
    }
    // Only the backward reads are counted, not the initial read at the end or the final read to
    // the end.
    const uint64_t read = bytes_read_so_far() - before;
    // On from there to the end: the member's checks (a CRC) still hold.
    std::string rest(static_cast<size_t>(size - at), '\0');
    EXPECT_EQ(f->ops->seek(f, at, kSeekSet), 0);
    int64_t done = 0;
    // Loops until the rest is filled or read returns 0 or an error. `done` shows any shortfall.
    for (int64_t r; done < size - at && (r = f->ops->read(f, rest.data() + done, rest.size() - done)) > 0;)
        done += r;
    EXPECT_EQ(done, size - at);
    EXPECT_TRUE(rest == data.substr(static_cast<size_t>(at))) << "the rest from " << at;
    file_close(&f);
    return read;
}

} // namespace tp::test
