#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kIsoClass = {
    .capabilities = 0x71, .name = "iso", .extension = "iso", .separator = '/', .unix_mode = false};

} // namespace tp::fs
