// A driver class that wraps any mounted driver and injects faults: out of room at the Nth write,
// a read error at the Nth read, refused renames. Everything else passes through to the wrapped
// driver, so the faults meet the real behaviour of host, containers and memory alike. The
// wrapper is no host driver, so copies through it take the layer's generic path.
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::test {

struct FaultPlan {
    int fail_write_at = -1; // this write (counted from 1 over all files) and every later one fail
    int fail_read_at = -1;  // likewise for reads (EIO)
    bool refuse_rename = false;
    bool refuse_remove = false;
    int writes = 0;
    int reads = 0;
};

// Mounts the wrapper over `inner` (one reference is taken on it). The plan must outlive the driver.
tp::fs::FSDriver* fault_wrap(tp::fs::FSDriver* inner, FaultPlan* plan);

} // namespace tp::test
