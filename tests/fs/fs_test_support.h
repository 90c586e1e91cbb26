// Test drivers of the file-system tests: a container class that mounts files beginning with
// "BOX1\n" (each following line names a file of the box, a trailing '/' a folder), and a memory
// file system whose writes fail on demand.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::test {

// A container class: mount_file only, content lines as above; files hold their own name.
extern const tp::fs::FSDriverClass kBoxClass;
// Drivers of kBoxClass alive right now (to see that releasing frees the chain).
int box_drivers_alive();

// The memory class with a switch: once `fail_after_writes` writes have gone through, every
// further write fails with ENOSPC (-1: never); `fail_close` makes the last close report EIO;
// `fail_set_length` makes preallocation fail with ENOSPC.
struct Faults {
    int fail_after_writes = -1;
    bool fail_close = false;
    bool fail_set_length = false;
    int writes = 0;
};
extern const tp::fs::FSDriverClass kFaultyClass;
Faults& faults();

// A library root with its host driver, released at the end of the scope.
struct ScopedRoot {
    tp::fs::FSRoot root;
    ScopedRoot() { tp::fs::root_init(&root); }
    ~ScopedRoot() { tp::fs::root_release(&root); }
    tp::fs::FSDriver* host() { return root.host; }
};

// A registry of the given classes (host first, as rows go, then the rest in order).
tp::fs::FSRegistry registry_with(std::initializer_list<const tp::fs::FSDriverClass*> classes);

} // namespace tp::test
