#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kDskClass = {
    .capabilities = 0x01, .name = "dsk", .extension = "dsk", .separator = '/', .unix_mode = false};

} // namespace tp::fs
