// Setting the label of a volume through the desktop's disk service (udisks2 on the system bus),
// which checks the caller's rights itself (asking for a password where the system wants one) and
// knows which file systems can be relabelled, mounted or not. Blocks until the service answered
// (at most a minute); user-interface callers show a busy cursor meanwhile.
#pragma once

#include <string>

namespace tp::platform {

// Sets the label of the file system on the block device `device` ("/dev/sda1", or a link to one
// such as "/dev/mapper/x"). Answers true when the service reports success; otherwise false and,
// when `error` is given, the reason (no system bus, no disk service, not a device it knows, a
// file system without labels, refused).
bool set_volume_label(const std::string& device, const std::string& label, std::string* error = nullptr);

} // namespace tp::platform
