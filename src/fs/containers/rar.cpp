#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kRarClass = {
    .capabilities = 0x15, .name = "rar", .extension = "rar", .separator = '/', .unix_mode = false};

} // namespace tp::fs
