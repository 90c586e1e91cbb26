// The desktop's tools and the elevated start, with stand-in programs on PATH: which tool starts
// on which desktop and with which device, and how a start through pkexec ends.
#include "platform/desktop_tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/desktop.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::platform::DesktopTool;
using tp::platform::ElevatedStart;
using tp::test::TempDir;

namespace {

// An environment variable set for the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A folder of stand-in programs: shell scripts that record their arguments in `name`.log.
struct StubBin {
    TempDir dir;
    void add(const std::string& name, const std::string& body = {}) {
        const fs::path p = dir / name;
        tp::test::write_file(p, "#!/bin/sh\necho \"$@\" > '" + (dir / (name + ".log")).string() + "'\n" + body);
        chmod(p.c_str(), 0755);
    }
    std::string log(const std::string& name) const { return tp::test::read_file(dir / (name + ".log")); }
};

} // namespace

TEST(DesktopTools, TheRunningDesktopsToolFirstThenAnyInstalledOneElseNone) {
    StubBin bin;
    ScopedEnv path("PATH", bin.dir.str());
    struct Case {
        DesktopTool tool;
        const char* desktop;
        std::vector<const char*> installed;
        const char* device;
        std::vector<std::string> command; // empty: none is there
    };
    const Case cases[] = {
        {DesktopTool::MapNetworkDrive, "ubuntu:GNOME", {"dolphin", "nautilus"}, "", {"nautilus", "other-locations:///"}},
        {DesktopTool::MapNetworkDrive, "KDE", {"dolphin", "nautilus"}, "", {"dolphin", "remote:/"}},
        // Another desktop's tool when the running one has none installed.
        {DesktopTool::UnmapNetworkDrive, "KDE", {"thunar"}, "", {"thunar", "network:///"}},
        {DesktopTool::FormatDrive, "XFCE", {"gnome-disks"}, "/dev/sdb1",
         {"gnome-disks", "--block-device", "/dev/sdb1", "--format-device"}},
        {DesktopTool::FormatDrive, "XFCE", {"gnome-disks"}, "", {"gnome-disks"}},
        {DesktopTool::FormatDrive, "KDE", {"gnome-disks", "partitionmanager"}, "/dev/sdb1", {"partitionmanager"}},
        {DesktopTool::CopyDisk, "", {"gnome-disks"}, "/dev/sr0", {"gnome-disks", "--block-device", "/dev/sr0"}},
        {DesktopTool::SoftwareUpdates, "KDE", {"gnome-software", "plasma-discover"}, "",
         {"plasma-discover", "--mode", "update"}},
        {DesktopTool::SoftwareUpdates, "GNOME", {}, "", {}},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(bin.dir.path())) fs::remove(entry.path());
        for (const char* program : c.installed) bin.add(program);
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(tp::platform::desktop_tool_command(c.tool, c.device), c.command) << c.desktop << " " << c.device;
    }

    // Started detached with its arguments; with nothing installed the failure is ENOENT and the
    // programs looked for can be named.
    bin.add("gnome-disks");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    ASSERT_EQ(tp::platform::start_desktop_tool(DesktopTool::FormatDrive, "/dev/sdc"), 0);
    for (int i = 0; i < 100 && bin.log("gnome-disks").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(bin.log("gnome-disks"), "--block-device /dev/sdc --format-device\n");
    errno = 0;
    EXPECT_EQ(tp::platform::start_desktop_tool(DesktopTool::SoftwareUpdates), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(tp::platform::desktop_tool_programs(DesktopTool::SoftwareUpdates),
              (std::vector<std::string>{"gnome-software", "plasma-discover", "mintupdate", "update-manager"}));
}

TEST(ElevatedStart, StartedOnlyOnceTheProgramRunsNeverOnADismissedOrRefusedAuthentication) {
    StubBin bin;
    // pkexec's own exit statuses: 126 for a dismissed dialog, 127 for a refusal or an error;
    // after a granted authentication pkexec becomes the program (here through env, as pkexec).
    struct Case {
        const char* body;
        ElevatedStart::State end;
        int status;
    };
    const Case cases[] = {
        {"sleep 0.3; exit 126\n", ElevatedStart::State::Cancelled, 126},
        {"exit 127\n", ElevatedStart::State::Failed, 127},
        {"sleep 0.3; exec \"$@\"\n", ElevatedStart::State::Started, -1},
    };
    for (const Case& c : cases) {
        bin.add("pkexec", c.body);
        ScopedEnv path("PATH", bin.dir.str() + ":/usr/bin:/bin");
        ElevatedStart start;
        ASSERT_TRUE(start.start({"sleep", "2"}));
        ElevatedStart::State state = ElevatedStart::State::Authenticating;
        for (int i = 0; i < 200 && state == ElevatedStart::State::Authenticating; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state = start.poll();
        }
        EXPECT_EQ(state, c.end) << c.body;
        EXPECT_EQ(start.exit_status(), c.status) << c.body;
        // The program comes after the display variables, through env.
        const std::string args = bin.log("pkexec");
        EXPECT_EQ(args.rfind("env ", 0), 0u) << args;
        EXPECT_NE(args.find(" sleep 2\n"), std::string::npos) << args;
    }
    // Without pkexec nothing starts.
    ScopedEnv path("PATH", TempDir().str());
    ElevatedStart none;
    errno = 0;
    EXPECT_FALSE(none.start({"sleep", "1"}));
    EXPECT_EQ(errno, ENOENT);
}
