#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kMsiClass = {
    .capabilities = 0x11, .name = "msi", .extension = "msi", .separator = '/', .unix_mode = false};

} // namespace tp::fs
