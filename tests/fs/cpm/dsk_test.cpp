/*
 * Tests the dsk driver through the layer's class calls and through resolve. Images are made by
 * peer tools or by DskImage, then mounted by path, by file or through a registry of host and dsk.
 * They are then listed, read, written and released. Changes stay in the mounted image until
 * release or an explicit save writes the whole image back as an extended container, so most checks
 * read the container or ask cpmtools only after driver_release. The fixture keeps a temporary
 * folder and a root whose host driver reaches it, and the helpers below wrap the open, read and
 * write calls that the tests repeat.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/cpm/dsk.h"
#include "fs/cpm/dsk_support.h"
#include "fs/fs_test_support.h"
#include "support/test_env.h"

using namespace tp::fs;
using namespace tp::test::dsk;
using tp::test::TempDir;

namespace {

// The registry holds only the host and dsk classes, so resolve can enter dsk images and nothing
// else.
struct DskDriver : ::testing::Test {
    TempDir dir;
    tp::test::ScopedRoot root;
    FSRegistry reg = tp::test::registry_with({&kDskClass});

    // The dsk driver of an image, or nullptr.
    FSDriver* open(const std::string& image) {
        FSResolved r;
        if (resolve(&root.root, image, reg, &r) != 0) return nullptr;
        FSDriver* d = r.location.driver;
        // Resolve may stop at a driver of another class; only a dsk driver is answered, and any
        // other location is released so no reference is left behind.
        if (d->cls != &kDskClass) {
            location_release(&r.location);
            return nullptr;
        }
        return d; // the location's reference
    }
    // Host driver paths here carry no leading '/', so the first character of the absolute
    // temporary path is dropped: "/tmp/x" becomes "tmp/x/name".
    std::string host_path(const std::string& name) { return dir.str().substr(1) + "/" + name; }
};

// Lists a folder in the driver's order, with folders marked by a trailing '/', e.g. user area 3 as
// "3/".
std::vector<std::string> names_in(FSDriver* d, const std::string& path) {
    std::vector<std::string> out;
    FSDir* it = d->cls->open_dir(d, path);
    FSEntry e;
    while (it && it->ops->next(it, &e) == 0) out.push_back(e.name + (e.is_directory() ? "/" : ""));
    dir_close(&it);
    return out;
}

// Reads until read answers 0 or less. It answers "<missing>" when the open fails and "<error>"
// when the last read was negative, so a test compares one string in every case.
std::string read_all(FSDriver* d, const std::string& path) {
    FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
    if (!f) return "<missing>";
    std::string out, buf(700, '\0');
    int64_t n;
    while ((n = f->ops->read(f, buf.data(), buf.size())) > 0) out.append(buf.data(), size_t(n));
    file_close(&f);
    return n < 0 ? "<error>" : out;
}

// Answers 0 only when the open succeeds, the single write takes every byte and the close succeeds.
// The file is closed even after a short write, and the close can still report a late failure.
int write_all(FSDriver* d, const std::string& path, const std::string& data, int mode = kOpenNew) {
    FSFile* f = d->cls->open_file(d, path, mode, nullptr);
    if (!f) return -1;
    bool ok = f->ops->write(f, data.data(), data.size()) == int64_t(data.size());
    return file_close(&f) == 0 && ok ? 0 : -1;
}

// Rounds up to whole 128-byte records filled with 0x1A, as a CP/M file comes back through a peer
// tool: 1000 bytes become 1024, and "inside" becomes 128.
std::string padded(std::string data) {
    data.resize((data.size() + 127) / 128 * 128, '\x1A');
    return data;
}

} // namespace

TEST_F(DskDriver, ListsReadsAndDescribesAnImage) {
    TP_REQUIRE_TOOL("cpmcp");
    auto image = dir / "sys.dsk";
    ASSERT_TRUE(format_image(image, "cpcsys", false));
    tp::test::write_file(dir / "in", "10 PRINT \"HI\"\r\n");
    ASSERT_TRUE(cpm_put(image, "cpcsys", dir / "in", "0:hello.bas"));
    ASSERT_TRUE(cpm_put(image, "cpcsys", dir / "in", "3:game.bas"));

    FSDriver* d = open(image.string());
    ASSERT_NE(d, nullptr);
    // The root lists the system tracks as a file, then the user 0 files, then a folder for each
    // user area that holds files.
    EXPECT_EQ(names_in(d, ""), (std::vector<std::string>{"SYSTEMTRACKS", "HELLO.BAS", "3/"}));
    EXPECT_EQ(names_in(d, "3"), (std::vector<std::string>{"GAME.BAS"}));
    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "3/game.bas", &e), 0);
    EXPECT_EQ(e.name, "GAME.BAS");
    // The 15-byte file fills one whole 128-byte record, so its size is 128.
    EXPECT_EQ(e.size, 128);
    struct stat st;
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    EXPECT_EQ(e.mtime, st.st_mtime) << "the container's time";
    ASSERT_EQ(d->cls->stat(d, "3", &e), 0);
    EXPECT_TRUE(e.is_directory());
    // stat answers for an empty user area such as 4, but 16 is no user area and answers -1.
    EXPECT_EQ(d->cls->stat(d, "4", &e), 0) << "an empty user area";
    EXPECT_EQ(d->cls->stat(d, "16", &e), -1);
    EXPECT_EQ(read_all(d, "3/GAME.BAS").substr(0, 15), "10 PRINT \"HI\"\r\n");
    // The system tracks read as 9216 bytes, which is 18 sectors of 512.
    EXPECT_EQ(read_all(d, "SYSTEMTRACKS").size(), 9216u);

    std::string type;
    d->cls->type_name(d, &type);
    EXPECT_EQ(type, "CP/M (System/40/SS)");
    EXPECT_EQ(d->cls->test(d, nullptr), 1);
    EXPECT_EQ(d->cls->is_read_only(d), 0);
    uint64_t total = 0, free = 0, folders = 0, files = 0;
    ASSERT_EQ(d->cls->free_space(d, &total, &free, &folders, &files), 0);
    // Free space drops by 2048 because each of the two 128-byte files takes a whole 1024-byte
    // block. The three files are SYSTEMTRACKS and the two programs; the one folder is user area 3.
    EXPECT_EQ(total, 173056u);
    EXPECT_EQ(free, 173056u - 2048);
    EXPECT_EQ(folders, 1u);
    EXPECT_EQ(files, 3u);
    std::vector<std::string> lines;
    EXPECT_EQ(d->cls->info_lines(d, &lines), 0);
    // Nothing was changed, so the subtype is still the standard container that dskform made.
    EXPECT_EQ(lines.front(), "Subtype:\tdsk - std");
    EXPECT_EQ(lines.back(), "3/GAME.BAS:\tLength =   128");
    driver_release(&d);

    // A path that runs through the image.
    FSResolved r;
    // A path running past the image name resolves into the image: the location is the dsk driver
    // with folder "3", and a file path splits off its file name.
    ASSERT_EQ(resolve(&root.root, image.string() + "/3/", reg, &r), 0);
    EXPECT_EQ(r.location.driver->cls, &kDskClass);
    EXPECT_EQ(r.location.folder, "3");
    location_release(&r.location);
    ASSERT_EQ(resolve(&root.root, image.string() + "/3/GAME.BAS", reg, &r), 0);
    EXPECT_EQ(r.file_name, "GAME.BAS");
    location_release(&r.location);
}

// Copying in and out, renaming across users, removing: the image is saved (as EXTENDED) when
// the driver goes, and cpmtools sees the changes.
TEST_F(DskDriver, ChangesAreSavedAtRelease) {
    TP_REQUIRE_TOOL("cpmcp");
    auto image = dir / "data.dsk";
    ASSERT_TRUE(format_image(image, "cpcdata", false));
    tp::test::write_file(dir / "old", "old");
    ASSERT_TRUE(cpm_put(image, "cpcdata", dir / "old", "0:old.txt"));
    std::string data(1000, 'g');
    tp::test::write_file(dir / "game.bas", data);

    FSDriver* d = open(image.string());
    ASSERT_NE(d, nullptr);
    // copy_file takes the destination driver first and answers 1 for a finished copy; here the
    // host file goes into user 3.
    ASSERT_EQ(copy_file(d, root.host(), "3/game.bas", host_path("game.bas"), nullptr, nullptr), 1);
    EXPECT_EQ(names_in(d, "3"), (std::vector<std::string>{"GAME.BAS"}));
    // Renaming across user areas moves the file from folder 3 to the root, which is user 0.
    ASSERT_EQ(d->cls->rename(d, "3/GAME.BAS", "0/GAME.BAS"), 0);
    EXPECT_EQ(names_in(d, ""), (std::vector<std::string>{"OLD.TXT", "GAME.BAS"}));
    ASSERT_EQ(d->cls->remove(d, "OLD.TXT"), 0);
    // Within the session the copy-out gives the exact 1000 bytes; after the save, cpmtools gives
    // them padded to 1024.
    ASSERT_EQ(copy_file(root.host(), d, host_path("out.bas"), "GAME.BAS", nullptr, nullptr), 1);
    EXPECT_EQ(tp::test::read_file(dir / "out.bas"), data) << "exact while the session lasts";
    // make_dir of "7" succeeds, and the empty user area then lists as "7/".
    ASSERT_EQ(d->cls->make_dir(d, "7", kTimeAllOnes), 0);
    EXPECT_EQ(names_in(d, ""), (std::vector<std::string>{"GAME.BAS", "7/"}));
    // Setting a time is refused with -1.
    EXPECT_EQ(d->cls->set_time(d, "GAME.BAS", 0), -1);
    driver_release(&d);

    // After release the container has been rewritten as an extended image, with the creator field
    // at bytes 34 to 43.
    auto bytes = read_bytes(image);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "EXTENDED");
    EXPECT_EQ(std::string(bytes.begin() + 34, bytes.begin() + 44), "wxTwinpane");
    EXPECT_EQ(cpm_list(image, "cpcdata"), (std::set<std::string>{"GAME.BAS"}));
    EXPECT_EQ(cpm_get(image, "cpcdata", "0:game.bas"), padded(data));
    EXPECT_FALSE(std::filesystem::exists(dir / "data.dsk.save0~"));
}

TEST_F(DskDriver, RefusedSaveKeepsTheImage) {
    auto image = dir / "keep.dsk";
    write_bytes(image, cpm::DskImage::create_blank(cpm::kBlankData40)->save_extended("before"));
    auto before = read_bytes(image);
    static std::string asked;
    // Answering 0 to save_image refuses the save. At release the driver asks with the container's
    // path, then leaves the file as it was.
    root.root.callbacks.save_image = [](const std::string& name, void*) {
        asked = name;
        return 0;
    };

    FSDriver* d = open(image.string());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(write_all(d, "NEW.TXT", "new"), 0);
    driver_release(&d);
    EXPECT_EQ(asked, image.string());
    EXPECT_EQ(read_bytes(image), before);

    // Nothing changed, nothing asked.
    asked.clear();
    // The second mount sees the image as it was before, and since nothing changes, release asks
    // nothing.
    d = open(image.string());
    EXPECT_EQ(read_all(d, "NEW.TXT"), "<missing>");
    driver_release(&d);
    EXPECT_EQ(asked, "");
}

TEST_F(DskDriver, NewImagesOfEachCapacity) {
    TP_REQUIRE_TOOL("cpmls");
    struct Case {
        const char* argument;
        const char* format;
        size_t size;
    } cases[] = {{"", "cpcdata", 256 + 40 * 4864},
                 {"2", "cpcdata", 256 + 42 * 4864},
                 {"3", "cpcsys", 256 + 40 * 4864},
                 {"1", "romdosd1", 256 + 160 * 4864}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string name = std::string("new") + c.argument + ".dsk";
        // kOpenNew with a capacity argument creates the container file at mount time; the file
        // written into user 5 is what the peer lists as "5/README.TXT".
        FSDriver* d = kDskClass.mount_path(&root.root, root.host(), host_path(name), kOpenNew, c.argument);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << "made at once";
        ASSERT_EQ(write_all(d, "5/README.TXT", "made new"), 0);
        driver_release(&d);
        EXPECT_EQ(std::filesystem::file_size(dir / name), c.size);
        EXPECT_EQ(cpm_list(dir / name, c.format), (std::set<std::string>{"5/README.TXT"}));
    }
    // An empty new image is written too, and finishing it as any container is finished writes it
    // at once.
    FSDriver* d = kDskClass.mount_path(&root.root, root.host(), host_path("empty.dsk"), kOpenNew, "");
    // container_finish writes the empty image at once; the release afterwards leaves its size
    // unchanged.
    EXPECT_EQ(container_finish(d), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.dsk"), 256u + 40 * 4864);
    driver_release(&d);
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.dsk"), 256u + 40 * 4864);
}

TEST_F(DskDriver, ReadOnlyMounts) {
    auto image = dir / "ro.dsk";
    auto blank = cpm::DskImage::create_blank(cpm::kBlankData40);
    // The image is built in memory through CpmFs and saved with one file, so this part needs no
    // peer tool.
    cpm::CpmFs fs(std::move(blank), false);
    ASSERT_EQ(put(fs, "A.TXT", "a"), 0);
    write_bytes(image, fs.image().save_extended("x"));

    // Opened by path on an existing image: to look at only.
    FSDriver* d = kDskClass.mount_path(&root.root, root.host(), host_path("ro.dsk"), kOpenProbe, {});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cls->is_read_only(d), 1);
    EXPECT_EQ(d->cls->open_file(d, "B.TXT", kOpenNew, nullptr), nullptr);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(d->cls->remove(d, "A.TXT"), -1);
    driver_release(&d);

    // A container file that cannot be written.
    ASSERT_EQ(chmod(image.c_str(), 0444), 0);
    d = open(image.string());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cls->is_read_only(d), 1);
    EXPECT_EQ(write_all(d, "B.TXT", "b"), -1);
    driver_release(&d);

    // A missing file and a 300-byte text file are both refused by mount_path.
    EXPECT_EQ(kDskClass.mount_path(&root.root, root.host(), host_path("none.dsk"), kOpenProbe, {}), nullptr);
    tp::test::write_file(dir / "text.dsk", std::string(300, 'x'));
    EXPECT_EQ(kDskClass.mount_path(&root.root, root.host(), host_path("text.dsk"), kOpenProbe, {}), nullptr);
}

TEST_F(DskDriver, UpdateInPlace) {
    FSDriver* d = kDskClass.mount_path(&root.root, root.host(), host_path("u.dsk"), kOpenNew, "");
    ASSERT_EQ(write_all(d, "U.TXT", "0123456789"), 0);
    FSFile* f = d->cls->open_file(d, "U.TXT", kOpenUpdate, nullptr);
    ASSERT_NE(f, nullptr);
    // While the file is open for update, removing the same name is refused.
    EXPECT_EQ(d->cls->remove(d, "U.TXT"), -1) << "busy";
    // Writing at offset 4 replaces "45" in "0123456789"; seeking to the end then appends, which
    // gives "0123ab6789XY".
    ASSERT_EQ(f->ops->seek(f, 4, kSeekSet), 0);
    ASSERT_EQ(f->ops->write(f, "ab", 2), 2);
    ASSERT_EQ(f->ops->seek(f, 0, kSeekEnd), 0);
    ASSERT_EQ(f->ops->write(f, "XY", 2), 2);
    ASSERT_EQ(file_close(&f), 0);
    EXPECT_EQ(read_all(d, "U.TXT"), "0123ab6789XY");
    // kOpenUpdate does not create a file: a missing name gives nullptr.
    EXPECT_EQ(d->cls->open_file(d, "NONE", kOpenUpdate, nullptr), nullptr);

    // A file being created is written in order.
    f = d->cls->open_file(d, "SEQ", kOpenNew, nullptr);
    // A file being created takes no seek forward, while a seek that stays at the current position
    // succeeds.
    EXPECT_EQ(f->ops->seek(f, 10, kSeekSet), -1);
    EXPECT_EQ(f->ops->seek(f, 0, kSeekCur), 0);
    file_close(&f);
    driver_release(&d);
}

// An image inside another file system is read and written through that file system.
TEST_F(DskDriver, ImageInsideAMemoryFileSystem) {
    // The memory file system is mounted with no parent, and the image is first written into it as
    // a plain file.
    FSDriver* mem = kMemoryClass.mount_path(&root.root, nullptr, "scratch", 0, {});
    auto bytes = cpm::DskImage::create_blank(cpm::kBlankSystem)->save_extended("x");
    FSFile* f = mem->cls->open_file(mem, "disk.dsk", kOpenNew, nullptr);
    ASSERT_EQ(f->ops->write(f, bytes.data(), bytes.size()), int64_t(bytes.size()));
    file_close(&f);

    f = mem->cls->open_file(mem, "disk.dsk", kOpenProbe, nullptr);
    // mount_file takes the open file, and the following release writes the change back through
    // that same file.
    FSDriver* d = kDskClass.mount_file(f);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(write_all(d, "INNER.TXT", "inside"), 0);
    driver_release(&d);

    f = mem->cls->open_file(mem, "disk.dsk", kOpenProbe, nullptr);
    d = kDskClass.mount_file(f);
    ASSERT_NE(d, nullptr);
    // The content comes back padded to a whole 128-byte record.
    EXPECT_EQ(read_all(d, "INNER.TXT"), padded("inside"));
    // Detection mounts and unmounts: the file comes back, nothing is written.
    FSFile* back = kDskClass.unmount(d);
    // unmount hands back the very file the driver was mounted on, and the caller must then close
    // it; only disk.dsk remains in the memory file system.
    EXPECT_EQ(back, f);
    driver_release(&d);
    file_close(&back);
    EXPECT_EQ(names_in(mem, ""), (std::vector<std::string>{"disk.dsk"}));
    driver_release(&mem);
}

TEST_F(DskDriver, FailedSaveLeavesTheContainerAsItWas) {
    // The faulty class is the memory class, with writes that can be made to fail.
    FSDriver* faulty = tp::test::kFaultyClass.mount_path(&root.root, nullptr, "faulty", 0, {});
    auto bytes = cpm::DskImage::create_blank(cpm::kBlankData40)->save_extended("x");
    FSFile* f = faulty->cls->open_file(faulty, "d.dsk", kOpenNew, nullptr);
    ASSERT_EQ(f->ops->write(f, bytes.data(), bytes.size()), int64_t(bytes.size()));
    file_close(&f);

    f = faulty->cls->open_file(faulty, "d.dsk", kOpenProbe, nullptr);
    FSDriver* d = kDskClass.mount_file(f);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(write_all(d, "LOST.TXT", "lost"), 0);
    // Resetting faults also zeroes the write count, so fail_after_writes = 0 makes the first write
    // of the save fail with ENOSPC.
    tp::test::faults() = {};
    tp::test::faults().fail_after_writes = 0;
    EXPECT_EQ(dsk_save(d), -1);
    EXPECT_EQ(errno, ENOSPC);
    // The same setting holds for release, whose save attempt fails too; the faults are cleared
    // afterwards for the reads below.
    tp::test::faults() = {};
    tp::test::faults().fail_after_writes = 0;
    driver_release(&d);
    tp::test::faults() = {};

    f = faulty->cls->open_file(faulty, "d.dsk", kOpenRead, nullptr);
    // Asking for 10 bytes more than the original shows the file neither grew nor changed: exactly
    // bytes.size() come back, equal to the original.
    std::vector<uint8_t> now(bytes.size() + 10);
    EXPECT_EQ(f->ops->read(f, now.data(), now.size()), int64_t(bytes.size()));
    now.resize(bytes.size());
    EXPECT_EQ(now, bytes);
    file_close(&f);
    EXPECT_EQ(names_in(faulty, ""), (std::vector<std::string>{"d.dsk"})) << "no temporary file left";
    driver_release(&faulty);
}

// A sector missing from the image fails the read, so a copy reports it and leaves nothing.
TEST_F(DskDriver, MissingSectorFailsTheCopy) {
    cpm::CpmFs fs(cpm::DskImage::create_blank(cpm::kBlankData40), false);
    ASSERT_EQ(put(fs, "HOLE.BIN", std::string(5000, 'h')), 0);
    auto bytes = fs.image().save_extended("x");
    // Sector 0xC6 (slot 5) of track 0 holds part of block 2 (the first data block): drop it by
    // giving it an id beyond the slots.
    bytes[256 + 24 + 8 * 1 + 2] = 0xC1 + 40;
    write_bytes(dir / "hole.dsk", bytes);
    FSDriver* d = open((dir / "hole.dsk").string());
    ASSERT_NE(d, nullptr);
    // The copy answers 0 with errno EIO, and the partly written host file is removed.
    EXPECT_EQ(copy_file(root.host(), d, host_path("hole.out"), "HOLE.BIN", nullptr, nullptr), 0);
    EXPECT_EQ(errno, EIO);
    EXPECT_FALSE(std::filesystem::exists(dir / "hole.out"));
    driver_release(&d);
}
