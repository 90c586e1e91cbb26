#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kHostClass = {
    .capabilities = 0x70, .name = "host", .extension = nullptr, .separator = '/', .unix_mode = true};

} // namespace tp::fs
