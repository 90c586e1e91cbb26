#include "fs/classes.h"

namespace tp::fs {

// The operations of this class are not written yet: resolution passes it over.
const FSDriverClass kFtpClass = {.capabilities = kCapFolders | kCapReserved20,
                                 .name = "ftp",
                                 .extension = "ftp",
                                 .separator = '/',
                                 .unix_mode = true};

const FSFormat kFtpFormat = {
    .cls = &kFtpClass,
    .setting_key = "ftp",
    .enabled_by_default = true,
};

} // namespace tp::fs
