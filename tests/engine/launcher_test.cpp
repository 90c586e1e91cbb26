// The launcher: console scripts (their text, and what they do when a shell runs them with hostile
// folder names and arguments), programs started directly, tools' parameters, program kinds.
#include "app/engine/launcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/engine/launcher_script.h"
#include "platform/program_kind.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tp::engine;
using tp::test::TempDir;

namespace {

// Puts a folder in front of PATH for the life of the object.
class PathPrefix {
  public:
    // getenv is checked before it is read again, so an unset PATH is kept as an empty old value.
    // The new PATH puts `folder` first, so a program there wins over any program of the same name
    // further along.
    explicit PathPrefix(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    // Puts back the PATH text read at construction. An unset PATH comes back as an empty string,
    // not as unset.
    ~PathPrefix() { setenv("PATH", old_.c_str(), 1); }

  private:
    std::string old_;
};

// fs::permissions replaces the bits by default, so the file ends up as read, write and execute for
// the owner only, whatever write_file left.
void write_executable(const fs::path& p, const std::string& text) {
    tp::test::write_file(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

// A program that records its folder and its arguments, one a line, into `log`.
void write_recorder(const fs::path& p, const fs::path& log) {
    // printf '%s\n' gives every argument its own line, so an empty argument shows as an empty
    // line. The log path is pasted between single quotes without escaping, so it works only for a
    // path with no quote in it.
    write_executable(p, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + log.string() + "'\n");
}

// Polls up to 200 times at 25 ms, about five seconds in all. It then waits 50 ms more because the
// file exists as soon as the shell opens it for the redirect. An empty string means the file never
// appeared.
std::string wait_for_file(const fs::path& p) {
    for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the writer finish
    return fs::exists(p) ? tp::test::read_file(p) : std::string();
}

// Folder names that would run commands if a script pasted them in unquoted.
const char* const kHostileNames[] = {"$(touch pwned1)", "\"; touch pwned2; \"", "it's `touch pwned3`", "a\\b;*",
                                     "new\nline $HOME"};

} // namespace

// Empty folders and the "//server/share" entry get no cd line; only '/other pane' and '/active'
// do. The other pane comes first and the active folder last, so the command starts in the active
// folder. Only the text before the first "printf" is compared, because the pause follows it.
TEST(LauncherScript, TextEntersBothFoldersRunsQuotedCommandAndPauses) {
    // Single quoting handles each argument: "it's" becomes 'it'\''s', closing the quote, escaping
    // the apostrophe and reopening. "$X" stays literal.
    const std::string text = console_script({"/other pane", "", "//server/share", "/active"}, {"/bin/prog", "it's", "$X"});
    EXPECT_EQ(text.substr(0, text.find("printf")),
              "#!/bin/sh\n"
              "cd -- '/other pane'\n"
              "cd -- '/active'\n"
              "'/bin/prog' 'it'\\''s' '$X'\n");
    // The pause reads a single byte with dd, so an empty stdin ends it at once when the test runs
    // the script.
    EXPECT_NE(text.find("Press any key to continue"), std::string::npos);
    EXPECT_NE(text.find("dd bs=1 count=1"), std::string::npos);
}

TEST(LauncherScript, HostileNamesStayNamesWhenTheShellRunsTheScript) {
    TempDir dir;
    const fs::path log = dir / "log.txt";
    write_recorder(dir / "recorder", log);
    // The empty argument checks that quoting keeps it as an argument. A dropped argument would
    // shorten the log by one line.
    std::vector<std::string> args = {"$(touch pwned4)", "; touch pwned5", "*", "x'y\"z", ""};
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        // The other pane's name carries the hostile text too, so both cd lines are exercised.
        const fs::path other = dir / (std::string("other ") + name);
        const fs::path active = dir / name;
        fs::create_directories(other);
        fs::create_directories(active);
        std::vector<std::string> argv = {(dir / "recorder").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // An empty result means the script could not be written.
        const std::string script = write_console_script((dir / "spawn").string(), console_script({other, active}, argv));
        ASSERT_FALSE(script.empty());
        // The shell runs it where the terminal would start; the key press is an empty input.
        const tp::test::RunResult r = tp::test::run({"sh", script}, dir.str());
        EXPECT_EQ(r.status, 0) << r.err;
        // The recorder's pwd line is the active folder because the script's last cd goes there.
        std::string expected = active.string() + "\n";
        for (const std::string& a : args) expected += a + "\n";
        EXPECT_EQ(tp::test::read_file(log), expected);
        // The recorder overwrites the log anyway. Removing it means a script that never ran the
        // recorder leaves no earlier log behind to be compared.
        fs::remove(log);
    }
    // rfind with position 0 is a prefix test. Any file named pwned… anywhere under the folder
    // means some name or argument ran as a command.
    for (auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos) << entry.path();
}

// The second cd sets OLDPWD to the first folder. The command writes to ../out from "right", which
// is dir/out.
TEST(LauncherScript, OtherPaneIsTheShellsPreviousFolder) {
    TempDir dir;
    fs::create_directories(dir / "left");
    fs::create_directories(dir / "right");
    const std::string script = write_console_script(
        (dir / "spawn").string(), console_script({(dir / "left").string(), (dir / "right").string()},
                                                 {"/bin/sh", "-c", "echo \"$PWD|$OLDPWD\" > ../out"}));
    tp::test::run({"sh", script}, dir.str());
    EXPECT_EQ(tp::test::read_file(dir / "out"), (dir / "right").string() + "|" + (dir / "left").string() + "\n");
}

TEST(LauncherScript, NewNamesNeverWriteThroughExistingFiles) {
    TempDir dir;
    const std::string spawn = (dir / "spawn").string();
    const std::string first = write_console_script(spawn, "#!/bin/sh\n");
    ASSERT_FALSE(first.empty());
    // Eight digits plus ".sh" make eleven characters.
    EXPECT_EQ(fs::path(first).filename().string().size(), 11u); // "%08d.sh"
    // The next number is taken by a link to a file of someone else's: it is skipped, not followed.
    const unsigned number = std::stoul(fs::path(first).stem().string());
    char next[32];
    std::snprintf(next, sizeof next, "%08u.sh", number + 1);
    tp::test::write_file(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", fs::path(spawn) / next);
    const std::string second = write_console_script(spawn, "#!/bin/sh\necho hi\n");
    EXPECT_NE(second, first);
    // The symlinked name must be passed over, and the victim must keep its text.
    EXPECT_NE(fs::path(second).filename(), next);
    EXPECT_EQ(tp::test::read_file(dir / "victim"), "keep");
    // Masking with perms::all drops the special bits. Both the script and the spawn folder must be
    // 0700.
    EXPECT_EQ(fs::status(second).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(spawn).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Launcher, ConsoleProgramRunsInTheTerminalThroughTheScript) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "left");
    fs::create_directories(dir / "right $(x)");
    const fs::path terminal_log = dir / "terminal.txt";
    // The fake terminal writes down its working folder and its arguments instead of opening a
    // window.
    write_recorder(dir / "bin/x-terminal-emulator", terminal_log);
    write_recorder(dir / "tool.sh", dir / "tool.txt");
    PathPrefix path((dir / "bin").string());
    // terminal_program looks the terminal up through PATH, so the prefix makes the fake one the
    // one found.
    ASSERT_EQ(terminal_program(), (dir / "bin/x-terminal-emulator").string());

    CLauncher launcher((dir / "spawn").string());
    LaunchRequest request;
    request.program = "tool.sh"; // found in the working folder: not on the search path
    // The words are split as "one", "two words" and "$(three)". The last one must reach the tool
    // literally, not as a command substitution.
    request.arguments = "one 'two words' \"$(three)\"";
    request.folder = wxString::FromUTF8((dir / "right $(x)").string());
    request.folders = {wxString::FromUTF8((dir / "left").string()), request.folder};
    // Relative program names are looked up in the request's folder. Until the copy below, that
    // folder holds no tool.sh.
    ASSERT_FALSE(launcher.launch(request).started()) << "tool.sh is not in the working folder yet";
    fs::copy_file(dir / "tool.sh", dir / "right $(x)/tool.sh");
    fs::permissions(dir / "right $(x)/tool.sh", fs::perms::owner_all);
    ASSERT_TRUE(launcher.launch(request).started());

    // The terminal started in the working folder with "-e" and the script.
    std::istringstream recorded(wait_for_file(terminal_log));
    // The three recorded lines are the terminal's working folder, its "-e" option and the script
    // path.
    std::string started_in, option, script;
    std::getline(recorded, started_in);
    std::getline(recorded, option);
    std::getline(recorded, script);
    EXPECT_EQ(started_in, (dir / "right $(x)").string());
    EXPECT_EQ(option, "-e");
    EXPECT_EQ(fs::path(script).parent_path(), dir / "spawn");
    // The fake terminal never runs the script, so the test runs it itself to see the tool's folder
    // and arguments.
    tp::test::run({"sh", script}, dir.str());
    EXPECT_EQ(tp::test::read_file(dir / "tool.txt"),
              (dir / "right $(x)").string() + "\none\ntwo words\n$(three)\n");
}

TEST(Launcher, ProgramsStartDirectlyInTheWorkingFolder) {
    TempDir dir;
    fs::create_directories(dir / "work");
    CLauncher launcher((dir / "spawn").string());
    LaunchRequest request;
    request.program = "sh"; // an ELF program along the search path
    // Under sh -c, $0 is the out path and $1 is the literal '$(touch pwned)'. pwd writes the
    // working folder and printf appends $1 with no newline. The expected text depends on that.
    request.arguments = "-c 'pwd > \"$0\"; printf %s \"$1\" >> \"$0\"' " + wxString::FromUTF8((dir / "out").string()) +
                        " '$(touch pwned)'";
    request.folder = wxString::FromUTF8((dir / "work").string());
    ASSERT_TRUE(launcher.launch(request).started());
    EXPECT_EQ(wait_for_file(dir / "out"), (dir / "work").string() + "\n$(touch pwned)");
    // The argument reached sh as text and was never run as a command.
    EXPECT_FALSE(fs::exists(dir / "work/pwned"));

    // A name found nowhere and an empty name both give Failed rather than a start.
    request.program = "no-such-program-anywhere";
    EXPECT_EQ(launcher.launch(request).status, LaunchStatus::Failed);
    request.program = "";
    EXPECT_EQ(launcher.launch(request).status, LaunchStatus::Failed);
}

TEST(Launcher, ToolArgumentsQuoteEachFile) {
    // %1 and %2 become the first and second names in double quotes. A name can be used more than
    // once.
    EXPECT_EQ(tool_arguments("-n %1 %2 %1", "/a b", "/c"), "-n \"/a b\" \"/c\" \"/a b\"");
    // An empty second name leaves nothing where %2 was, so the space before it stays.
    EXPECT_EQ(tool_arguments("%1 %2", "/a", ""), "\"/a\" ");
    // %3 and a lone % are left as they are. The names are not used here because the template has
    // no %1 or %2.
    EXPECT_EQ(tool_arguments("%3 100%", "/x%2", ""), "%3 100%");
    // Substituted text is not scanned again, so the "%2" inside the first name stays literal.
    EXPECT_EQ(tool_arguments("%1", "/x%2", "no"), "\"/x%2\""); // a name is never filled again
    EXPECT_EQ(url_target("www.example.com"), "http://www.example.com");
    // A leading "ftp." is matched case-insensitively. The scheme is written in lower case and the
    // host keeps its case.
    EXPECT_EQ(url_target("FTP.example.com"), "ftp://FTP.example.com");
    EXPECT_EQ(url_target("https://example.com"), "https://example.com");
}

TEST(Launcher, ProgramKinds) {
    TempDir dir;
    using tp::platform::ProgramKind;
    using tp::platform::program_kind;
    // A copy of /bin/true gives a real ELF file with its execute bits.
    fs::copy_file("/bin/true", dir / "elf");
    write_executable(dir / "script", "#!/bin/sh\n");
    tp::test::write_file(dir / "plain-script", "#!/bin/sh\n");
    // Execute bits without a "#!" line or ELF content are not enough to count as a program.
    write_executable(dir / "fat-file.txt", "text with the executable bit\n");
    fs::create_directories(dir / "folder");
    // A folder with execute bits is still not a program.
    fs::permissions(dir / "folder", fs::perms::owner_all);
    EXPECT_EQ(program_kind((dir / "elf").string()), ProgramKind::Program);
    EXPECT_EQ(program_kind((dir / "script").string()), ProgramKind::Console);
    EXPECT_EQ(program_kind((dir / "plain-script").string()), ProgramKind::NotExecutable);
    EXPECT_EQ(program_kind((dir / "fat-file.txt").string()), ProgramKind::NotExecutable);
    EXPECT_EQ(program_kind((dir / "folder").string()), ProgramKind::NotExecutable);
    EXPECT_EQ(program_kind((dir / "missing").string()), ProgramKind::NotExecutable);
}
