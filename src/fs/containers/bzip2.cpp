#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kBzipClass = {
    .capabilities = 0x0D, .name = "bzip", .extension = "bz2", .separator = '/', .unix_mode = false};

} // namespace tp::fs
