// What the container fuzz targets share: the input as a file of an in-memory driver, mounted by
// one class, then every folder listed and every file read through.
//
// The classes read through libraries (cab, msi, winss, rar, wcx) run their libraries in the
// helper program, as the file manager does: what such a target fuzzes in its own process is the
// class's first look at the file, the requests and answers, the listing and the reading; a crash
// of the library ends the helper and is no finding, a hang is (the target waits for the answer).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fs/classes.h"
#include "fs/fs.h"

namespace fuzz {

using namespace tp::fs;

// A library root with a host driver and a scratch folder for local copies, made once. The
// classes read through libraries find the helper program of this build.
inline FSRoot* fuzz_root() {
    static FSRoot root;
    static bool made = false;
    if (!made) {
        made = true;
        setenv("TP_LIBHELPER", TP_FUZZ_LIBHELPER, 0);
        root_init(&root);
        char dir[] = "/tmp/tpfuzz-XXXXXX";
        if (mkdtemp(dir)) root.temp_dir = dir;
    }
    return &root;
}

// The input as the file "input" of a new memory driver, opened for probing.
inline FSFile* input_file(const uint8_t* data, size_t size, FSDriver** memory) {
    *memory = kMemoryClass.mount_path(fuzz_root(), nullptr, "fuzz", 0, {});
    if (!*memory) return nullptr;
    FSFile* w = (*memory)->cls->open_file(*memory, "input", kOpenNew, nullptr);
    if (!w) return nullptr;
    w->ops->write(w, data, size);
    file_close(&w);
    return (*memory)->cls->open_file(*memory, "input", kOpenProbe, nullptr);
}

// Lists every folder and reads every file (at most `budget` bytes in all).
inline void walk(FSDriver* d, const std::string& folder, int depth, int64_t* budget) {
    if (depth > 32) return;
    FSDir* dir = d->cls->open_dir(d, folder);
    if (!dir) return;
    FSEntry e;
    std::vector<FSEntry> entries;
    while (dir->ops->next(dir, &e) == 0)
        entries.push_back(e);
    dir_close(&dir);
    char buf[65536];
    for (const FSEntry& c : entries) {
        const std::string path = folder.empty() ? c.name : folder + "/" + c.name;
        d->cls->stat(d, path, nullptr);
        if (c.is_directory()) {
            walk(d, path, depth + 1, budget);
            continue;
        }
        FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
        if (!f) continue;
        for (int64_t r; *budget > 0 && (r = f->ops->read(f, buf, sizeof buf)) > 0;)
            *budget -= r;
        f->ops->seek(f, 0, kSeekSet);
        f->ops->read(f, buf, 100);
        file_close(&f);
    }
}

// Mounts the input with one class and walks it.
inline void mount_and_walk(const FSDriverClass& cls, const uint8_t* data, size_t size,
                           void (*more)(FSDriver*) = nullptr) {
    if (!cls.mount_file) return;
    FSDriver* memory = nullptr;
    FSFile* f = input_file(data, size, &memory);
    if (f) {
        FSDriver* d = cls.mount_file(f);
        if (d) {
            int64_t budget = 64 << 20;
            walk(d, "", 0, &budget);
            if (more) more(d);
            driver_release(&d);
        } else {
            file_close(&f);
        }
    }
    driver_release(&memory);
}

} // namespace fuzz
