/*
 * Turns a zip archive into a self-extracting program. sfx_build parses /name="value" switches into
 * a Request and reports every problem it finds before giving up. It then writes the stub program
 * (its icon optionally replaced), a text settings block from sfx_settings_block and the zip's
 * bytes into one new file. That file is created under a unique name beside the output and renamed
 * over it only after every write and the close succeeded; otherwise it is unlinked. sfx_arguments
 * and sfx_intro_argument build the switch list that sfx_build reads, so both sides must agree on
 * switch names and quoting.
 */
#include "archive/engine/sfx_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "archive/engine/sfx_stub.h"

namespace tp::archive {

namespace {

// parse keeps at most this many /shortcut values. Because it walks the arguments from the end, the
// ones kept are the last ones given.
constexpr size_t kMaxShortcuts = 16;
// The largest single read of the zip copy loop, and the size of its buffer.
constexpr size_t kCopyPiece = 65535;

const char kUsage[] =
    "Builds a self-extracting program from a zip archive.\n"
    "\n"
    "  /zip=\"archive.zip\"        the zip to carry (required)\n"
    "  /sfx=\"program\"            the program to write (required)\n"
    "  /title=\"text\"             the extractor's title\n"
    "  /intro=\"text\"             the introduction (\\n for a line break)\n"
    "  /website=\"address\"        a web address the extractor shows\n"
    "  /defaultpath=\"folder\"     the proposed extraction folder ($home$, $desktop$, $temp$,\n"
    "                            $curdir$ or ~ may begin it)\n"
    "  /exec=\"command\"           run in the folder after extraction ($targetdir$ names it)\n"
    "  /icon=\"file.ico\"          a 2,238 byte, 32x32x256 colour icon\n"
    "  /shortcut=\"text\"          a shortcut line (at most 16)\n"
    "  /autoextract              extract to the default folder without asking\n"
    "  /openexplorerwindow       open the folder after extraction\n"
    "  /delete                   delete the extracted files after the command ran\n"
    "  /nogui                    show nothing (implies /autoextract)\n"
    "  /overwrite                replace an existing output\n"
    "  /debug                    mark the title as a debug build\n"
    "  /?, /help                 this text\n";

// Whole-string equality ignoring ASCII case, so "/ZIP" matches "/zip"; the lengths must match.
bool same_text(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text of a /name="value" switch between its quotes (the rest when it has none).
std::string value_of(const std::string& arg, size_t eq) {
    // Only one quote is stripped at each end: '/title="My App"' gives My App, '/title=x' gives x,
    // and quotes inside the value stay.
    std::string v = arg.substr(eq + 1);
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();
    return v;
}

// Every quote is removed wherever it is; used for the file paths of /zip, /sfx and /icon.
std::string without_quotes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return s;
}

// One line of the block holds one value: line breaks become "\n" (intro) or a blank (others).
std::string one_line(const std::string& s, bool escape_breaks) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A CR directly before an LF is dropped, so the pair makes a single break. For example,
        // "a", CR, LF, "b" gives a, backslash, n, b when escaping, or "a b" otherwise. A lone CR
        // is a break too.
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n')
            out += escape_breaks ? "\\n" : " ";
        else
            out += c;
    }
    return out;
}

// Answers false both when stat fails and when the path is a folder; `size` is written only on
// success.
bool file_exists(const std::string& path, off_t* size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (size) *size = st.st_size;
    return true;
}

void message(std::FILE* out, const std::string& text) {
    std::fprintf(out, "\xAF %s\n", text.c_str());
}

// Loops over short writes and retries a write interrupted by a signal. Any other failure, or a
// zero-byte write, gives false.
bool write_all(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

struct Request {
    bool auto_extract = false, open_folder = false, overwrite = false, delete_after = false, debug = false,
         no_gui = false, help = false;
    std::string title, exec, website, intro, default_path, zip, sfx, icon;
    std::vector<std::string> shortcuts;
};

// Arguments without '=' are flag switches, and /nogui also sets auto-extract. Names compare
// without regard to case, and unrecognised arguments are ignored without a message.
Request parse(const std::vector<std::string>& args) {
    Request r;
    // The last argument is examined first: of a switch given twice the first one stays.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        const std::string& a = *it;
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            if (same_text(a, "/autoextract"))
                r.auto_extract = true;
            else if (same_text(a, "/openexplorerwindow"))
                r.open_folder = true;
            else if (same_text(a, "/overwrite"))
                r.overwrite = true;
            else if (same_text(a, "/delete"))
                r.delete_after = true;
            else if (same_text(a, "/debug"))
                r.debug = true;
            else if (same_text(a, "/nogui"))
                r.no_gui = r.auto_extract = true;
            else if (same_text(a, "/?") || same_text(a, "-?") || same_text(a, "/help") ||
                     same_text(a, "-help"))
                r.help = true;
            continue;
        }
        // The name is everything before the first '=', so a value may itself contain '='.
        const std::string name = a.substr(0, eq);
        const std::string value = value_of(a, eq);
        if (same_text(name, "/title"))
            r.title = value;
        else if (same_text(name, "/exec"))
            r.exec = value;
        else if (same_text(name, "/website"))
            r.website = value;
        else if (same_text(name, "/intro"))
            r.intro = value;
        else if (same_text(name, "/defaultpath"))
            r.default_path = value;
        else if (same_text(name, "/zip"))
            r.zip = without_quotes(value);
        else if (same_text(name, "/sfx"))
            r.sfx = without_quotes(value);
        else if (same_text(name, "/icon"))
            r.icon = without_quotes(value);
        else if (same_text(name, "/shortcut") && r.shortcuts.size() < kMaxShortcuts)
            r.shortcuts.push_back(value);
    }
    return r;
}

// The stub with its icon replaced by `icon` (an icon file of kSfxIconSize bytes): the stub's own
// icon bytes after the first 32 are found in the image and overwritten. False when not found.
bool replace_icon(std::vector<unsigned char>* stub, const std::string& icon) {
    // The search uses the stub's own icon from its 32nd byte on, and the new icon's bytes from
    // offset 32 replace the first match. The caller has already required `icon` to be exactly
    // kSfxIconSize bytes, so the copy fills the matched range exactly.
    const unsigned char* old_begin = kSfxStubIcon + 32;
    const unsigned char* old_end = kSfxStubIcon + kSfxIconSize;
    auto at = std::search(stub->begin(), stub->end(), old_begin, old_end);
    if (at == stub->end()) return false;
    std::copy(icon.begin() + 32, icon.end(), at);
    return true;
}

} // namespace

std::string sfx_intro_argument(const std::string& intro_text) {
    const std::string head = "/intro=\"";
    // Room is reserved so that the whole argument (head, text and closing quote) stays within
    // kSfxIntroArgumentMax characters.
    const size_t room = kSfxIntroArgumentMax - head.size() - 1; // the closing quote
    std::string text;
    for (size_t i = 0; i < intro_text.size();) {
        const auto c = static_cast<unsigned char>(intro_text[i]);
        // Carriage returns and 0xFF bytes are dropped and use no room.
        if (c == '\r' || c == 0xFF) {
            ++i;
            continue;
        }
        size_t len = 1; // a whole UTF-8 sequence at a time
        // A lead byte of 0xC0 or above takes its following continuation bytes with it, so the cut
        // never splits a character.
        if (c >= 0xC0)
            while (i + len < intro_text.size() &&
                   (static_cast<unsigned char>(intro_text[i + len]) & 0xC0) == 0x80)
                ++len;
        // A line feed takes two characters, a backslash and n. The loop stops at the first piece
        // that would overflow, for example a line feed when one character of room is left, and
        // everything after it is dropped.
        const std::string piece = c == '\n' ? std::string("\\n") : intro_text.substr(i, len);
        if (text.size() + piece.size() > room) break;
        text += piece;
        i += len;
    }
    return head + text + "\"";
}

std::vector<std::string> sfx_arguments(const SfxSettings& s, const std::string& zip_path,
                                       const std::string& output_path, const std::string& intro_text) {
    auto arg = [](const char* name, const std::string& value) {
        return std::string("/") + name + "=\"" + value + "\"";
    };
    // The zip, sfx, title and default folder switches are always passed, even when empty; an empty
    // title makes sfx_build warn and use its own.
    std::vector<std::string> a = {arg("zip", zip_path), arg("sfx", output_path), arg("title", s.title),
                                  arg("defaultpath", s.default_folder)};
    if (!s.website.empty()) a.push_back(arg("website", s.website));
    if (!s.icon_file.empty()) a.push_back(arg("icon", s.icon_file));
    // Always given, so the builder replaces an existing program; it still renames over it only
    // after a complete build.
    a.push_back("/overwrite");
    // The intro comes from the caller's text, and is added only when an intro file is set.
    if (!s.intro_file.empty()) a.push_back(sfx_intro_argument(intro_text));
    if (!s.exec.empty()) a.push_back(arg("exec", s.exec));
    if (s.no_gui) a.push_back("/nogui");
    if (s.auto_extract) a.push_back("/autoextract");
    return a;
}

std::string sfx_settings_block(const SfxBlock& b) {
    // Each value is flattened with one_line so it occupies one line. Only exec and intro keep
    // their line breaks, written as backslash-n. ZipSize is the zip's byte count in decimal.
    std::string s = "[FE]\nName=" + one_line(b.name, false) + "\nZipSize=" + std::to_string(b.zip_size) +
                    "\nExec=" + one_line(b.exec, true) + "\nDefaultPath=" + one_line(b.default_path, false) +
                    "\nIntro=" + one_line(b.intro, true) + "\nURL=" + one_line(b.url, false) +
                    "\nAuthor=" + one_line(b.author, false) + "\n";
    // Flags appear only when set; a missing line means off.
    if (b.auto_extract) s += "AutoExtract=1\n";
    if (b.open_folder) s += "OpenFolder=1\n";
    if (b.delete_after) s += "Delete=1\n";
    if (b.no_gui) s += "NoGUI=1\n";
    // Shortcuts are numbered from 0, and each line ends with '|'.
    for (size_t i = 0; i < b.shortcuts.size(); ++i)
        s += "Shortcut" + std::to_string(i) + "=" + one_line(b.shortcuts[i], false) + "|\n";
    return s;
}

int sfx_build(const std::vector<std::string>& args, std::FILE* out) {
    const auto started = std::chrono::steady_clock::now();
    Request r = parse(args);
    // Help wins over every other switch: the usage is printed and 0 returned without checking
    // anything.
    if (r.help) {
        std::fputs(kUsage, out);
        return 0;
    }
    // The GUI-less title is set before the empty check, so no warning is given for it. /debug then
    // appends its suffix to whatever title results.
    if (r.no_gui) r.title = "[GUI-less archive]";
    if (r.title.empty()) {
        r.title = "Unnamed Archive";
        message(out, "WARNING: No title was given; the archive is called \"Unnamed Archive\".");
    }
    if (r.debug) r.title += " (DEBUG)";

    // Errors are counted rather than returned at once, so every problem is reported in one run.
    int errors = 0;
    off_t zip_size = 0, icon_size = 0;
    if (r.zip.empty()) {
        message(out, "ERROR: The source zip file name not specified.");
        ++errors;
    } else if (!file_exists(r.zip, &zip_size)) {
        message(out, "ERROR: The source zip file could not be found.");
        ++errors;
    }
    if (r.sfx.empty()) {
        message(out, "ERROR: The output self-extractor file name was not specified.");
        ++errors;
    } else if (!r.overwrite && ::access(r.sfx.c_str(), F_OK) == 0) {
        message(out, "ERROR: The output EXE already exists. Use the /overwrite option to overwrite.");
        ++errors;
    }
    if (!r.icon.empty()) {
        if (!file_exists(r.icon, &icon_size)) {
            message(out, "ERROR: The specified icon could not be found.");
            ++errors;
        } else if (static_cast<size_t>(icon_size) != kSfxIconSize) {
            message(out, "ERROR: The specified icon is in an unsupported size or format. It must be a 2,238 "
                         "byte, 32x32x256 color icon.");
            ++errors;
        }
    }
    // Only website and intro are cleared, after the checks above; exec and the default folder
    // survive.
    if (r.no_gui) {
        r.website.clear();
        r.intro.clear();
        message(out, r.default_path.empty()
                         ? "WARNING: A GUI-less archive shows no title, website or introduction; they are "
                           "cleared. No default folder was given: the temporary folder will be used."
                         : "WARNING: A GUI-less archive shows no title, website or introduction; they are "
                           "cleared.");
    }
    if (errors) return 1;

    // The copy loop below relies on the size stat gave here, not on the file as opened.
    const int zip = ::open(r.zip.c_str(), O_RDONLY | O_CLOEXEC);
    if (zip < 0) {
        message(out, "ERROR: The source zip file could not be found.");
        return 1;
    }
    // The stub is copied so replace_icon can patch it in place.
    std::vector<unsigned char> stub(kSfxStub, kSfxStub + kSfxStubSize);
    if (!r.icon.empty()) {
        std::string icon(kSfxIconSize, '\0');
        const int fd = ::open(r.icon.c_str(), O_RDONLY | O_CLOEXEC);
        // One read must return the whole icon; a short read counts as a failure.
        const bool read_ok =
            fd >= 0 && ::read(fd, icon.data(), icon.size()) == static_cast<ssize_t>(icon.size());
        if (fd >= 0) ::close(fd);
        if (!read_ok || !replace_icon(&stub, icon)) {
            message(out, "ERROR: Could not set new icon.");
            ::close(zip);
            return 1;
        }
    }

    SfxBlock block;
    block.name = r.title;
    block.zip_size = static_cast<long long>(zip_size);
    block.exec = r.exec;
    block.default_path = r.default_path;
    block.intro = r.intro;
    block.url = r.website;
    block.auto_extract = r.auto_extract;
    block.open_folder = r.open_folder;
    block.delete_after = r.delete_after;
    block.no_gui = r.no_gui;
    block.shortcuts = r.shortcuts;
    const std::string text = sfx_settings_block(block);

    // A program: executable for whoever may read it (the umask decides). It is written under a
    // name of its own beside the output and renamed over it once complete, so that a failed
    // build (a full disk) leaves a program that was there before as it was.
    std::string written;
    int sfx = -1;
    // O_EXCL refuses a name that already exists, so only EEXIST moves on to the next of 100
    // attempts; any other error stops at once.
    for (unsigned attempt = 0; sfx < 0 && attempt < 100; ++attempt) {
        // Example: process 100 at attempt 0 gives 791900, so the name ends in .tp791900. The
        // unsigned product wraps before the modulo, which keeps the number below a million.
        written = r.sfx + ".tp" + std::to_string((static_cast<unsigned>(::getpid()) * 7919u + attempt) % 1000000u);
        sfx = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
        if (sfx < 0 && errno != EEXIST) break;
    }
    if (sfx < 0) {
        message(out,
                std::string("ERROR: The output file could not be created: ") + std::strerror(errno) + ".");
        ::close(zip);
        return 1;
    }
    // The file is laid out as the stub, then the settings text, then the zip's bytes.
    bool ok = write_all(sfx, stub.data(), stub.size()) && write_all(sfx, text.data(), text.size());
    std::vector<char> piece(kCopyPiece);
    // `left` counts down from the size stat reported, and each read asks for at most kCopyPiece
    // bytes.
    for (off_t left = zip_size; ok && left > 0;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(left, kCopyPiece));
        const ssize_t got = ::read(zip, piece.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = EIO; // the zip is shorter than it was
        ok = got > 0 && write_all(sfx, piece.data(), static_cast<size_t>(got));
        left -= got > 0 ? got : 0;
    }
    // The errno of the first failure is kept. A failing close, and likewise a failing rename,
    // counts only when everything before it succeeded.
    int saved = errno;
    if (::close(sfx) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    ::close(zip);
    if (ok && ::rename(written.c_str(), r.sfx.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    // On any failure the partial file is removed, and an output that existed before is untouched.
    if (!ok) {
        ::unlink(written.c_str());
        message(out,
                std::string("ERROR: The output file could not be written: ") + std::strerror(saved) + ".");
        return 1;
    }
    // The rate is the zip's size in mebibytes per second, or 0 when no time could be measured.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(out, "Build time: %1.2f seconds (%.2f MB/S)\n", seconds,
                 seconds > 0 ? static_cast<double>(zip_size) / 1048576.0 / seconds : 0.0);
    return 0;
}

} // namespace tp::archive
