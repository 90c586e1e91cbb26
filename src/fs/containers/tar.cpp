#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kTarClass = {
    .capabilities = 0x15, .name = "tar", .extension = "tar", .separator = '/', .unix_mode = true};

} // namespace tp::fs
