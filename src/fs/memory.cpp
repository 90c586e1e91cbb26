#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kMemoryClass = {
    .capabilities = 0x70, .name = "memory", .extension = nullptr, .separator = '/', .unix_mode = false};

} // namespace tp::fs
