// The file-system library's progress handler for the long copies that drivers make on their own
// (the local copy of a container file that is read through a scratch file). A copy that has run
// for 3 seconds gets a light progress dialog titled "Copying" with the source, the copy and the
// bytes copied, and a Cancel button that stops the copy; the dialog closes when the copy ends (or
// stops reporting).
//
// install() sets the handler on a library root for the life of the program (the root must
// outlive it). User-interface thread only: the drivers make these copies on the thread that
// opened the file, which is the user-interface thread in the program.
#pragma once

#include <cstdint>
#include <string>

namespace tp::fs {
struct FSRoot;
}

namespace tp::ops {

void install_local_copy_progress(tp::fs::FSRoot* root);

// The handler itself, for tests: answers 0 to stop the copy.
int local_copy_progress(const std::string& source, const std::string& target, int64_t done, int64_t total,
                        void* user);

} // namespace tp::ops
