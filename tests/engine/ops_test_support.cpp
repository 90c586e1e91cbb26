/*
 * Builds the drivers and the handler that the ops tests share. ScriptedHandler records each
 * question and failure it receives and answers from its fields, so a test can both steer a
 * transfer and inspect it afterwards. make_target creates empty writable drivers of each kind.
 * make_source fills one through put_files and, for containers, remounts the finished file for
 * reading. read_all reads a driver back into a FileMap, remounting zip, tar and dsk containers
 * first. Container and folder names in scratch come from the process id and a shared counter.
 */
#include "engine/ops_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "engine/ops_fault_driver_support.h"
#include "fs/classes.h"
#include "fs/driver_calls.h"
#include "fs/path_rules.h"

namespace tp::test {

using namespace tp::fs;
using tp::ops::Answer;

bool ScriptedHandler::running() {
    ++running_calls;
    // With cancel_at_call 3, calls 1 and 2 answer true and call 3 and every later call answer
    // false, since the counter rises on each call.
    return cancel_at_call < 0 || running_calls < cancel_at_call;
}

Answer ScriptedHandler::ask_overwrite(const tp::ops::OverwriteQuestion& q) {
    asked.push_back(q.target_path);
    // Queued answers are used in order, one per question, and every question's target is recorded
    // either way.
    if (overwrite_answers.empty()) return Answer::Yes;
    Answer a = overwrite_answers.front();
    overwrite_answers.pop_front();
    return a;
}

bool ScriptedHandler::continue_after_failure(const std::string& source_path, int error) {
    failed.push_back(source_path);
    failure_errors.push_back(error);
    // Each failure is recorded before answering, so a test can see what failed even when it
    // cancels.
    return continue_failures;
}

bool ScriptedHandler::continue_after_delete_failure(const std::string& source_path, int, bool more) {
    undeleted.push_back(source_path);
    undeleted_more.push_back(more);
    return continue_delete_failures;
}

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::Host:
        return "host";
    case Kind::Memory:
        return "memory";
    case Kind::Zip:
        return "zip";
    case Kind::Tar:
        return "tar";
    case Kind::Iso:
        return "iso";
    case Kind::Dsk:
        return "dsk";
    }
    // Reached only for a value outside the enum.
    return "?";
}

bool has_folders(Kind k) {
    return k != Kind::Dsk;
}

namespace {

std::atomic<int> g_serial{0};

std::string fresh_name(const std::string& scratch, const char* ext) {
    // The process id and the counter keep names apart between runs and between calls. Process 42's
    // third call with ".zip" gives c42_3.zip.
    return join_path(scratch, "c" + std::to_string(getpid()) + "_" + std::to_string(++g_serial) + ext, '/');
}

FSDriver* host_at(const std::string& folder) {
    // One root is shared by every host driver mounted here and lasts for the whole run.
    static FSRoot root;
    return kHostClass.mount_path(&root, nullptr, folder, kOpenProbe, {});
}

const FSDriverClass* class_of(Kind k) {
    switch (k) {
    case Kind::Zip:
        return &kZipClass;
    case Kind::Tar:
        return &kTarClass;
    case Kind::Iso:
        return &kIsoClass;
    case Kind::Dsk:
        return &kDskClass;
    case Kind::Memory:
        return &kMemoryClass;
    case Kind::Host:
        break;
    }
    return &kHostClass;
}

} // namespace

void put_files(FSDriver* d, const FileMap& files) {
    for (const auto& [path, content] : files) {
        std::string folder;
        // Each ancestor folder is made in turn, shortest first. For "SUB/DEEP/C.DAT" it checks
        // SUB, then SUB/DEEP, creating whichever stat does not find.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            folder = path.substr(0, slash);
            if (driver_stat(d, folder, nullptr) != 0) {
                ASSERT_EQ(driver_make_dir(d, folder, 1000000000), 0) << folder;
            }
        }
        FSEntry rec;
        // The entry layout follows the driver's mode. Every file gets mode 0100644 and the same
        // fixed times, and its name is the last path component.
        rec.unix_layout = d->unix_mode;
        rec.mode = 0100644;
        rec.mtime = rec.atime = rec.ctime = 1000000000;
        rec.name = path.substr(path.find_last_of('/') + 1);
        FSFile* f = driver_open_file(d, path, kOpenNew, &rec);
        ASSERT_TRUE(f) << path << ": " << strerror(errno);
        // Empty files are only created and closed, never written.
        if (!content.empty()) {
            ASSERT_EQ(f->ops->write(f, content.data(), content.size()), (int64_t)content.size());
        }
        ASSERT_EQ(file_close(&f), 0) << path;
    }
}

FSDriver* make_target(Kind kind, const std::string& scratch, FaultPlan* parent_faults) {
    if (kind == Kind::Host) {
        std::string folder = fresh_name(scratch, "");
        // A fresh subfolder keeps each host target empty and apart from the others in scratch.
        mkdir(folder.c_str(), 0755);
        return host_at(folder);
    }
    // Memory drivers need no scratch space.
    if (kind == Kind::Memory) return kMemoryClass.mount_path(nullptr, nullptr, "mem", 0, {});
    FSDriver* host = host_at(scratch);
    // With a plan, the container's file goes through a wrapper over the host. The plain reference
    // is dropped because fault_wrap took its own.
    if (parent_faults) {
        FSDriver* plain = host;
        host = fault_wrap(plain, parent_faults);
        driver_release(&plain);
    }
    std::string file = fresh_name("", kind == Kind::Zip ? ".zip" : kind == Kind::Tar ? ".tar" : ".dsk");
    FSDriver* d = class_of(kind)->mount_path(host->root, host, file, kOpenWrite, {});
    // Only the local reference to the host (or its wrapper) is dropped here, once the container is
    // mounted on it.
    driver_release(&host);
    // On failure d is null, and the test records a non-fatal failure with errno's text.
    EXPECT_TRUE(d) << kind_name(kind) << ": " << strerror(errno);
    return d;
}

FSDriver* make_source(Kind kind, const FileMap& files, const std::string& scratch) {
    // The iso is written in one pass by pack, from a listed host folder, and then mounted again
    // for reading.
    if (kind == Kind::Iso) {
        // Through the image writer: the files are put on a host folder first.
        FSDriver* stage = make_target(Kind::Host, scratch);
        put_files(stage, files);
        FSTreeList list;
        EXPECT_EQ(list_tree(stage, "", &list), 0);
        FSDriver* host = host_at(scratch);
        std::string file = fresh_name("", ".iso");
        FSDriver* iso = kIsoClass.mount_path(host->root, host, file, kOpenWrite, {});
        EXPECT_TRUE(iso);
        if (iso) {
            EXPECT_EQ(kIsoClass.pack(iso, stage, "", &list, nullptr), 0);
        }
        driver_release(&iso);
        driver_release(&stage);
        FSDriver* d = kIsoClass.mount_path(host->root, host, file, kOpenProbe, {});
        driver_release(&host);
        EXPECT_TRUE(d);
        return d;
    }
    FSDriver* d = make_target(kind, scratch);
    if (!d) return nullptr;
    put_files(d, files);
    // Host and memory drivers are read directly; containers still have to be finished and
    // reopened.
    if (kind == Kind::Host || kind == Kind::Memory) return d;
    // Finish the container and mount it for reading.
    std::string file = d->path;
    FSDriver* host = d->parent;
    driver_add_ref(host);
    driver_release(&d);
    d = class_of(kind)->mount_path(host->root, host, file, kOpenProbe, {});
    driver_release(&host);
    EXPECT_TRUE(d) << kind_name(kind) << " " << file << ": " << strerror(errno);
    return d;
}

namespace {

void read_folder(FSDriver* d, const std::string& folder, FileMap* out) {
    FSDir* dir = driver_open_dir(d, folder);
    ASSERT_TRUE(dir) << folder << ": " << strerror(errno);
    FSEntry e;
    std::vector<FSEntry> entries;
    // All entries are collected and the listing closed before any file is opened or subfolder
    // read.
    while (dir->ops->next(dir, &e) == 0)
        entries.push_back(e);
    dir_close(&dir);
    for (const FSEntry& entry : entries) {
        // Only the last component of the entry name is used, joined to the folder being read.
        std::string name = entry.name.substr(entry.name.find_last_of('/') + 1);
        std::string path = join_path(folder, name, '/');
        if (entry.is_directory()) {
            read_folder(d, path, out);
            continue;
        }
        FSFile* f = driver_open_file(d, path, kOpenRead, nullptr);
        ASSERT_TRUE(f) << path;
        std::string content;
        char buf[4096];
        // Reading stops at the first read that returns 0 or less, so a read error ends the content
        // early without a test failure.
        for (int64_t n; (n = f->ops->read(f, buf, sizeof buf)) > 0;)
            content.append(buf, static_cast<size_t>(n));
        file_close(&f);
        (*out)[path] = content;
    }
}

} // namespace

FileMap read_all(FSDriver** driver, Kind kind, bool archive_may_fail) {
    FSDriver* d = *driver;
    // Zip, tar and dsk are remounted for reading. The caller's pointer is replaced by the new
    // driver (or null), so the caller releases that one instead.
    if (kind == Kind::Zip || kind == Kind::Tar || kind == Kind::Dsk) {
        std::string file = d->path;
        FSDriver* host = d->parent;
        driver_add_ref(host);
        driver_release(driver);
        d = *driver = class_of(kind)->mount_path(host->root, host, file, kOpenProbe, {});
        if (!d && kind == Kind::Tar) {
            // A tar that got no member is its end blocks alone, which the reader does not take
            // for an archive: it holds nothing.
            FSEntry e;
            // A tar that does not mount but is at most 10240 bytes is taken as end blocks alone
            // and read as empty.
            bool empty = driver_stat(host, file, &e) == 0 && e.size <= 10240;
            driver_release(&host);
            if (empty) return {};
        }
        // When faults below the archive were planned, a container that does not open counts as
        // empty.
        if (!d && archive_may_fail) {
            driver_release(&host);
            return {};
        }
        driver_release(&host);
        if (!d) {
            ADD_FAILURE() << kind_name(kind) << " " << file << " does not open: " << strerror(errno);
            return {};
        }
    }
    FileMap out;
    read_folder(d, "", &out);
    return out;
}

} // namespace tp::test
