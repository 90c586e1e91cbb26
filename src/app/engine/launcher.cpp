/*
 * Turns a LaunchRequest into a started process. launch decides whether the program text is an
 * address, a native program, a console program or a document, then hands it to the desktop's
 * default application, to a detached spawn, or to run_console, which writes a quoted shell script
 * and runs it in a terminal. Most failures set errno and return the default LaunchOutcome, whose
 * status is Failed. The free helpers build requests for external tools and map web texts to
 * addresses.
 */
#include "app/engine/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/engine/launcher_script.h"
#include "app/engine/prompt_parser.h"
#include "app/engine/prompt_words.h"
#include "platform/desktop.h"
#include "platform/desktop_apps.h"
#include "platform/program_kind.h"

namespace tp::engine {

namespace {

// An empty path is refused before stat; stat follows links, so a link to a folder counts as a
// folder.
bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling symbolic link still counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string current_folder() {
    char here[4096];
    // Falls back to "/" when getcwd fails, for example when the path does not fit the buffer.
    return getcwd(here, sizeof here) ? std::string(here) : std::string("/");
}

// A text that begins with a URI scheme of two or more characters ("mailto:", "sftp:", ...).
bool has_scheme(const wxString& text) {
    // i counts the leading run of scheme characters: "sftp:x" stops at index 4 on ':' and passes;
    // "c:x" stops at 1 and fails the two-character minimum.
    size_t i = 0;
    while (i < text.size() && (wxIsalnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) ++i;
    return i >= 2 && i < text.size() && text[i] == ':' && wxIsalpha(text[0]);
}

// The file a program name stands for (see the header), or "" when there is none.
std::string resolve_program(const std::string& name, const std::string& folder) {
    const std::string base = folder.empty() ? current_folder() : folder;
    // A name with a slash is taken as a path without checking that it exists; "bin/tool" with base
    // "/home/u" gives "/home/u/bin/tool".
    if (name.find('/') != std::string::npos) return name[0] == '/' ? name : base + "/" + name;
    // A relative result from the search path is joined to the base folder.
    if (std::string found = platform::find_program(name); !found.empty()) return found[0] == '/' ? found : base + "/" + found;
    const std::string local = base + "/" + name;
    // Only this last fallback is checked for existence; "" tells launch that nothing was found.
    return exists(local) ? local : std::string();
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/x" yields "/", and a name with no slash yields "".
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Any nonzero return from the platform call counts as Failed.
LaunchOutcome outcome(int rc) { return {rc == 0 ? LaunchStatus::Started : LaunchStatus::Failed, {}}; }

} // namespace

LaunchOutcome CLauncher::launch(const LaunchRequest& request) const {
    // A folder that is not an existing folder is dropped instead of failing the launch;
    // resolve_program then counts from the process's current folder.
    const std::string folder = is_folder(request.folder.utf8_string()) ? request.folder.utf8_string() : std::string();
    if (request.program.empty()) {
        // errno is set so the caller of a Failed outcome can read why.
        errno = ENOENT;
        return {};
    }
    // Other scheme texts count as addresses only when no file of that name exists, so a local file
    // named like "sftp:x" still runs as a file.
    if (is_url_text(request.program) || (has_scheme(request.program) && !exists(request.program.utf8_string()))) {
        std::string start_in;
        // The address starts in the first pane folder that exists on disk, or in none.
        for (const wxString& f : request.folders) {
            if (is_folder(f.utf8_string())) {
                start_in = f.utf8_string();
                break;
            }
        }
        return outcome(platform::open_with_default_application(url_target(request.program).utf8_string(), start_in));
    }
    const std::string path = resolve_program(request.program.utf8_string(), folder);
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    std::vector<std::string> words;
    // Arguments are cut by the prompt's quoting rules and passed as separate words; no shell
    // parses them.
    for (const wxString& w : split_words(request.arguments)) words.push_back(w.utf8_string());
    switch (platform::program_kind(path)) {
    case platform::ProgramKind::Program: {
        std::vector<std::string> argv = {path};
        argv.insert(argv.end(), words.begin(), words.end());
        return outcome(platform::spawn_detached(argv, folder));
    }
    case platform::ProgramKind::Console:
        return run_console(path, words, request, folder);
    case platform::ProgramKind::NotExecutable:
        break;
    }
    // A document opens in its own folder rather than the request's folder.
    if (platform::open_with_default_application(path, folder_of(path)) == 0) return {LaunchStatus::Started, {}};
    // ENOENT is reported as Failed; any other failure returns the path as NoApplication so the
    // caller can offer the application chooser.
    if (errno == ENOENT) return {};
    return {LaunchStatus::NoApplication, path};
}

LaunchOutcome CLauncher::run_console(const std::string& program, const std::vector<std::string>& words,
                                     const LaunchRequest& request, const std::string& folder) const {
    const std::string terminal = terminal_program();
    if (terminal.empty()) {
        errno = ENOENT;
        return {};
    }
    std::vector<std::string> folders;
    // Pane folders are passed in request order, so the script enters each and ends in the last.
    for (const wxString& f : request.folders) folders.push_back(f.utf8_string());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), words.begin(), words.end());
    const std::string script = write_console_script(spawn_folder_, console_script(folders, argv));
    // An empty path means the script could not be written; errno was left by write_console_script.
    if (script.empty()) return {};
    // The terminal runs the script via "-e"; the script does its own cd, so the folder passed here
    // only sets the terminal's start folder.
    return outcome(platform::spawn_detached({terminal, "-e", script}, folder));
}

// The request gets no folder and no pane folders, so launch falls back to the current folder and a
// console tool's script enters no folder.
LaunchRequest tool_request(const ToolOption& tool, const wxString& first, const wxString& second) {
    LaunchRequest request;
    request.program = tool.Path;
    request.arguments = tool_arguments(tool.Parm, first, second);
    return request;
}

// Example: parm "-d %1 %2 x%3", first "a b", second "" gives -d "a b"  x%3, with a doubled blank
// where "%2" vanished; "%3" and a trailing "%" are copied as they are.
wxString tool_arguments(const wxString& parm, const wxString& first, const wxString& second) {
    wxString out;
    for (size_t i = 0; i < parm.size(); ++i) {
        if (parm[i] == '%' && i + 1 < parm.size() && (parm[i + 1] == '1' || parm[i + 1] == '2')) {
            const wxString& file = parm[i + 1] == '1' ? first : second;
            if (!file.empty()) out += quote_always(file);
            ++i;
        } else {
            out += parm[i];
        }
    }
    return out;
}

wxString url_target(const wxString& text) {
    const wxString lower = text.Lower();
    if (lower.StartsWith("www.")) return "http://" + text;
    if (lower.StartsWith("ftp.")) return "ftp://" + text;
    return text;
}

std::string terminal_program() {
    // The first name found on the search path wins.
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        if (std::string path = platform::find_program(name); !path.empty()) return path;
    }
    return {};
}

} // namespace tp::engine
