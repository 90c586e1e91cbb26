#include "platform/desktop_tools.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/desktop.h"

namespace tp::platform {

namespace {

// A tool for a task. `desktops`: the XDG_CURRENT_DESKTOP names it belongs to (':'-separated).
// `device_args` follow the program when a device is given; "@" stands for the device.
struct Candidate {
    DesktopTool tool;
    const char* desktops;
    std::initializer_list<const char*> argv;
    std::initializer_list<const char*> device_args;
};

const Candidate kCandidates[] = {
    // The file managers' network views, with their "Connect to Server" and the unmount buttons
    // of the shares mounted there.
    {DesktopTool::MapNetworkDrive, "GNOME:Unity:Budgie:Pantheon", {"nautilus", "other-locations:///"}, {}},
    {DesktopTool::MapNetworkDrive, "KDE", {"dolphin", "remote:/"}, {}},
    {DesktopTool::MapNetworkDrive, "XFCE", {"thunar", "network:///"}, {}},
    {DesktopTool::MapNetworkDrive, "MATE", {"caja-connect-server"}, {}},
    {DesktopTool::MapNetworkDrive, "X-Cinnamon", {"nemo", "network:///"}, {}},
    {DesktopTool::MapNetworkDrive, "LXDE", {"pcmanfm", "network:///"}, {}},
    {DesktopTool::MapNetworkDrive, "LXQt", {"pcmanfm-qt", "network:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "GNOME:Unity:Budgie:Pantheon", {"nautilus", "other-locations:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "KDE", {"dolphin", "remote:/"}, {}},
    {DesktopTool::UnmapNetworkDrive, "XFCE", {"thunar", "network:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "MATE", {"caja", "network:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "X-Cinnamon", {"nemo", "network:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "LXDE", {"pcmanfm", "network:///"}, {}},
    {DesktopTool::UnmapNetworkDrive, "LXQt", {"pcmanfm-qt", "network:///"}, {}},
    // Disk utilities: GNOME Disks formats the device it is given and makes and restores disk
    // images; KDE Partition Manager does both for the device chosen in it.
    {DesktopTool::FormatDrive, "KDE", {"partitionmanager"}, {}},
    {DesktopTool::FormatDrive, "", {"gnome-disks"}, {"--block-device", "@", "--format-device"}},
    {DesktopTool::CopyDisk, "KDE", {"partitionmanager"}, {}},
    {DesktopTool::CopyDisk, "", {"gnome-disks"}, {"--block-device", "@"}},
    // Software centres and update managers.
    {DesktopTool::SoftwareUpdates, "GNOME:Unity:Budgie:Pantheon", {"gnome-software", "--mode=updates"}, {}},
    {DesktopTool::SoftwareUpdates, "KDE", {"plasma-discover", "--mode", "update"}, {}},
    {DesktopTool::SoftwareUpdates, "X-Cinnamon:MATE", {"mintupdate"}, {}},
    {DesktopTool::SoftwareUpdates, "", {"update-manager"}, {}},
};

// Whether one of the ':'-separated names of `a` is among those of `b`.
bool share_a_name(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at <= a.size()) {
        size_t end = a.find(':', at);
        if (end == std::string::npos) end = a.size();
        const std::string name = a.substr(at, end - at);
        if (!name.empty() && (":" + b + ":").find(":" + name + ":") != std::string::npos) return true;
        at = end + 1;
    }
    return false;
}

// The candidates of a task: the running desktop's first, then the rest, each in table order.
std::vector<const Candidate*> ordered(DesktopTool tool) {
    const char* env = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string current = env ? env : "";
    std::vector<const Candidate*> mine, others;
    for (const Candidate& c : kCandidates) {
        if (c.tool != tool) continue;
        (share_a_name(current, c.desktops) ? mine : others).push_back(&c);
    }
    mine.insert(mine.end(), others.begin(), others.end());
    return mine;
}

} // namespace

std::vector<std::string> desktop_tool_command(DesktopTool tool, const std::string& device) {
    for (const Candidate* c : ordered(tool)) {
        const std::string program = *c->argv.begin();
        if (find_program(program).empty()) continue;
        std::vector<std::string> argv(c->argv.begin(), c->argv.end());
        if (!device.empty()) {
            for (const char* arg : c->device_args)
                argv.push_back(std::strcmp(arg, "@") == 0 ? device : arg);
        }
        return argv;
    }
    return {};
}

int start_desktop_tool(DesktopTool tool, const std::string& device) {
    const std::vector<std::string> argv = desktop_tool_command(tool, device);
    if (argv.empty()) {
        errno = ENOENT;
        return -1;
    }
    return spawn_detached(argv);
}

std::vector<std::string> desktop_tool_programs(DesktopTool tool) {
    std::vector<std::string> programs;
    for (const Candidate* c : ordered(tool)) {
        const std::string program = *c->argv.begin();
        bool seen = false;
        for (const std::string& p : programs) seen = seen || p == program;
        if (!seen) programs.push_back(program);
    }
    return programs;
}

} // namespace tp::platform
