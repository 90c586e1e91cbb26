#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kGzipClass = {
    .capabilities = 0x0D, .name = "gzip", .extension = "gz", .separator = '/', .unix_mode = false};

} // namespace tp::fs
