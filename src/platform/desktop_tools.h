// The desktop's own tools for what the program leaves to the system: connecting to and
// disconnecting from network shares, formatting a drive, copying a disk, installing updates.
// Each task has candidates from several desktops; the tools of the running desktop
// (XDG_CURRENT_DESKTOP) are tried first, then the others, and the first one installed starts.
#pragma once

#include <string>
#include <vector>

namespace tp::platform {

enum class DesktopTool { MapNetworkDrive, UnmapNetworkDrive, FormatDrive, CopyDisk, SoftwareUpdates };

// The command line that would start the tool now (empty when none is installed). `device` is the
// block device of the drive the tool is for (FormatDrive, CopyDisk), or empty.
std::vector<std::string> desktop_tool_command(DesktopTool tool, const std::string& device = {});

// Starts that command without waiting for it. 0 / -1 (errno: ENOENT when no candidate is
// installed).
int start_desktop_tool(DesktopTool tool, const std::string& device = {});

// The programs looked for, in the order tried, for a message when none is there.
std::vector<std::string> desktop_tool_programs(DesktopTool tool);

} // namespace tp::platform
