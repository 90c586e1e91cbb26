// tpfs: the file-system layer from the command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/tpfs.h"
#include "engine/app_info.h"

namespace {

// The full text that --help and -h print, written to standard output unchanged. It is a raw string
// literal, so quotes, backslashes and the blank lines appear exactly as typed, and the text ends
// only at the closing )" delimiter. It is the one place where users see the options, formats and
// environment variables that the commands accept, so it has to be kept in step with the commands'
// parsing.
const char kHelp[] = R"(Usage: tpfs COMMAND [OPTIONS] [--] ARGS...

Every PATH goes through the same resolution as the file manager's panes: a path may run through
archives and disk images ("/data/cd.iso/docs/a.zip/readme.txt"). A path that names a container
file means the file; with a trailing "/" it means the container's content. Relative paths start
in the current folder. "--" ends the options (for names that begin with "-").

Commands:
  ls [-1lRU0] [PATH...]   list folders (or show files); default: the current folder
      -1  one name per line (the default form)
      -l  one entry per line: attributes, size in bytes, modification time, name
          attributes are "drwxr-xr-x" for file systems with modes and "drhsa" (directory,
          read-only, hidden, system, archive; "-" where clear) for the others;
          the time is ISO 8601 in UTC ("2024-05-01T12:00:00Z"), "-" when unknown
      -R  recurse: names are paths relative to the listed folder, folders end in "/",
          a folder's content follows its own line; links are listed, never entered
      -U  keep the order of the file system (otherwise names are sorted byte by byte)
      -0  end each line with a NUL byte instead of a newline
  stat PATH...            the entry's record as "key: value" lines (name, path, class, layout,
                          type, size, attributes, mode or attribute bits, modified, accessed,
                          changed or created; device, inode, links, user, group where the
                          file system has them; link target and link to folder for links)
  cat PATH...             write files to standard output
  cp [-rfv] SOURCE... TARGET
                          copy between any two file systems; TARGET is a folder to copy into
                          or, for one source, the name of the copy
      -r  copy folders with everything in them (links are recreated, never followed; a link
          already in the target is never entered: what would go through it is refused)
      -f  overwrite existing files; without it tpfs asks on a terminal and otherwise leaves
          existing files alone (with a message)
      -v  print the progress lines of the copy on standard error
  mv [-fv] SOURCE... TARGET
                          move: a rename inside one file system, else copy and delete; a
                          source is deleted only after its copy arrived
  rm [-rf] [--trash] PATH...
                          delete files (-r: folders with everything in them; links are
                          removed, never what they point to); -f: missing paths are no error;
                          --trash: move files on local disks to the desktop's trash
  mkdir [-p] PATH...      make folders (-p: with missing parents, no error if it exists)
  info PATH               the driver that holds PATH: class, path, read-only, label, sizes and
                          the driver's own description lines
  test PATH               test a container's integrity with every check its format carries
                          (CRCs, lengths, header checksums, data inside the archive): one line
                          "PATH: damaged: WHY" or "PATH: not tested: WHY" (an encrypted member
                          without a password) for each member concerned, then one of "ok",
                          "ok as far as tested" with the count not tested, "damaged" or "not an
                          archive"; the exit status is 0 for "ok" alone
  detect PATH             print the container type code of a file's content (-1: none)
  pack [-0..-9] [-fv] [OPTIONS] FORMAT TARGET SOURCE...
                          make a new archive or image TARGET, as the file manager's Compress
                          does; FORMAT is one of
                            zip, zip-exe (a self-extracting program), iso, iso.zip (an ISO
                            image inside a zip), gz, tar, tar.gz (tgz), bz2, tar.bz2 (tbz2),
                            dsk (a CP/M disk image), wcx:EXT (through the packer plug-in for
                            the extension EXT)
                          the SOURCEs are files and folders, each packed under its own name
                          (iso, iso.zip and wcx: all in one folder); "FOLDER/" packs the
                          folder's content; gz and bz2 take exactly one file, dsk files only;
                          tar and zip store links as links, the other formats what they name
                          (a link that leads nowhere is skipped with a warning, exit status 1);
                          the archive itself is left out of the SOURCEs
      -0..-9  zip, zip-exe, iso.zip: the deflate level (default 9; -0 is "No compression",
          which still deflates)
      -f  replace an existing TARGET (written beside it, it takes the place only when complete)
      -v  print the progress lines on standard error
      --password-stdin  zip: encrypt every file with the password on the first line of
          standard input (traditional zip encryption)
      --iso-only  iso, iso.zip: short (8.3) names in an ISO 9660 tree only, no Joliet tree
      --label=TEXT, --preparer=TEXT, --application=TEXT, --text=TEXT
          iso, iso.zip: the volume label, the identifiers and the image's text block
      --trans-tbl  iso, iso.zip: a TRANS.TBL file in every folder of the ISO 9660 tree
      --capacity=178|716  dsk: 178K "Data" (the default) or 716K "ROMDOS D1"; names become
          CP/M 8.3 names
      --title=TEXT, --intro=FILE, --website=URL, --default-folder=DIR, --icon=FILE
          zip-exe: the extractor's title, its introduction (a text file), web address and
          proposed folder, and the program's icon (a 2,238-byte 32x32x256 .ico)
      --exec=COMMAND, --auto-extract, --no-gui
          zip-exe: a command run after extraction, no question, no output at all
  extract [-fv] ARCHIVE TARGET
                          copy everything in ARCHIVE (a container, or a folder in one) into
                          the folder TARGET (made when missing); -f replaces existing files,
                          which are otherwise left alone (with a message); a member that cannot
                          be extracted (damaged, encrypted, an unsafe name) is named on standard
                          error, the rest is extracted, and the exit status is 1
  makesfx SWITCH...       the self-extractor builder: /zip="archive.zip" /sfx="program" and
                          the switches "makesfx /?" lists; messages on standard output

  touch [-t TIME] PATH...  set the times of files and folders to now or to TIME: "@SECONDS",
                          "YYYY-MM-DDTHH:MM:SSZ" (UTC) or "YYYY-MM-DDTHH:MM:SS" (local time)
  crc PATH...             CRC32 of files, one line each: "NAME: 8 hex digits" (CR LF line ends,
                          as the file manager's checksum list)
  md5 PATH...             MD5 of files, lines as crc with 32 hex digits
  base64 PATH...          write PATH.base64 beside each file: its Base64 text on one line
  unbase64 PATH...        write PATH.bin beside each file: the bytes of its Base64 text (read up
                          to the first "="; characters outside the alphabet count as 0)
  bin2c PATH...           write PATH.c beside each file: "static const unsigned char NAME[]"
                          with 16 values to a line
  op copy [-f] SOURCE... TARGET
  op move [-f] SOURCE... TARGET
                          the file manager's copy and move (F5, F6): into a folder TARGET or
                          under the new name TARGET; a move inside one volume is a rename;
                          -f overwrites existing files (otherwise they are left alone)
  op delete [--trash|--wipe|--wipe-extra] PATH...
                          the file manager's delete (F8), folders with everything in them:
                          --trash into the desktop's trash (local disks), --wipe overwrites files
                          with zeros first, --wipe-extra with zeros, 0xFF and random bytes
  hex PATH [HEXOFFSET [LINES]]
                          the hex viewer's lines of a file: offset, sixteen bytes in hexadecimal,
                          the same bytes as characters ("." below 0x20 and from 0x80 on); from
                          the line that holds HEXOFFSET (up to 16 hexadecimal digits, default 0),
                          LINES lines (default: to the end)
  hexdump PATH OUT        the hex viewer's Save As: every line of PATH, each ended with CR LF,
                          into the local file OUT (written beside it and renamed over it only
                          when complete: a failed read or write leaves OUT as it was)

  --help, --version
Exit status: 0 success, 1 failure (with the system's error text on standard error), 2 usage.
Interrupting a copy (Ctrl+C) stops it within one chunk and leaves no partial file.

Packer plug-ins ("*.wcx") are loaded from the folder $TPFS_PLUGINS, else from the file manager's
plug-in folder (lib/wxtwinpane/plugins of the installation, "plugins" beside tpfs in a build
folder); archives they read open as folders like any other. $TPFS_CLASSES switches container classes
on or off: "+winss" opens compound files (off by default), "-rar,-zip" leaves those files closed.

FTP sites are paths too: ftp://[USER[:PASSWORD]@]HOST[:PORT]/FOLDER. The login comes from the
path, else ~/.netrc, else a question on the terminal (a named user), else anonymous. The
connection follows $TPFS_FTP_TLS (off, auto: TLS when the server offers it, require),
$TPFS_FTP_CAFILE (more CA certificates), $TPFS_FTP_TIMEOUT (seconds, 120), $TPFS_FTP_ACTIVE=1
(active mode); $TPFS_FTP_LOG=1 writes the protocol dialogue to standard error (another value: to
that file). Passwords are never written.
)";

using Command = int (*)(tp::cli::Tpfs&, const std::vector<std::string>&);

// Pairs a command word with the function that runs it; kCommands is a table of these.
struct Entry {
    // The exact word compared against argv[1]: no abbreviation or case folding is done.
    const char* name;
    // Receives the shared Tpfs state and the whole argument list, with the command word itself at
    // index 0.
    Command run;
};

// Looked up by a linear scan in main. Several words share one handler: crc and md5 both go to
// cmd_checksum, and base64, unbase64 and bin2c all go to cmd_convert. Those handlers can only tell
// which word was typed because main passes argv[1] along as args[0].
const Entry kCommands[] = {
    {"ls", tp::cli::cmd_ls},         {"stat", tp::cli::cmd_stat}, {"cat", tp::cli::cmd_cat},
    {"cp", tp::cli::cmd_cp},         {"mv", tp::cli::cmd_mv},     {"rm", tp::cli::cmd_rm},
    {"mkdir", tp::cli::cmd_mkdir},   {"info", tp::cli::cmd_info}, {"test", tp::cli::cmd_test},
    {"detect", tp::cli::cmd_detect}, {"pack", tp::cli::cmd_pack}, {"extract", tp::cli::cmd_extract},
    {"makesfx", tp::cli::cmd_makesfx},
    {"touch", tp::cli::cmd_touch},   {"crc", tp::cli::cmd_checksum}, {"md5", tp::cli::cmd_checksum},
    {"base64", tp::cli::cmd_convert}, {"unbase64", tp::cli::cmd_convert}, {"bin2c", tp::cli::cmd_convert},
    {"op", tp::cli::cmd_op},
    {"hex", tp::cli::cmd_hex},       {"hexdump", tp::cli::cmd_hexdump},
};

// The scratch folder for local copies of files inside containers, removed at exit.
std::string make_temp_dir() {
    // TMPDIR is used only when it is set and not empty, so TMPDIR=/var/tmp gives the pattern
    // "/var/tmp/tpfs-XXXXXX" and an unset or empty TMPDIR gives "/tmp/tpfs-XXXXXX".
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tpfs-XXXXXX";
    // mkdtemp replaces the six X's inside tmpl's own buffer and creates the folder with mode 0700,
    // so on success tmpl already holds the real name. On failure the empty string comes back,
    // which main reads as "no scratch folder" and so skips the removal at exit.
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

} // namespace

// Checks the command word first, then opens the root, sets up the scratch folder, the layer and
// FTP, runs the one command and finally tears everything down. The command's status becomes the
// exit status, except where flushing standard output fails.
int main(int argc, char** argv) {
    // Without a command word there is nothing to dispatch: a one-line hint goes to standard error
    // and the exit status is 2 (usage).
    if (argc < 2) {
        std::fputs("usage: tpfs COMMAND [ARGS...] (tpfs --help)\n", stderr);
        return tp::cli::kExitUsage;
    }
    std::string command = argv[1];
    // --help, -h and --version are recognised only as the first argument. "tpfs ls --help" is
    // handed to ls.
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return tp::cli::kExitOk;
    }
    if (command == "--version") {
        std::printf("tpfs %s\n", tp::engine::version_string());
        return tp::cli::kExitOk;
    }
    Command run = nullptr;
    // Every entry is compared. The words are distinct, so at most one of them matches.
    for (const Entry& e : kCommands)
        if (command == e.name) run = e.run;
    // An unknown word is rejected before any file-system setup, so it costs nothing and leaves no
    // scratch folder behind.
    if (!run) {
        std::fprintf(stderr, "tpfs: unknown command '%s' (tpfs --help)\n", command.c_str());
        return tp::cli::kExitUsage;
    }
    // A 64 KiB buffer, static so that it outlives every use of stdout in this process. _IOFBF
    // makes standard output fully buffered even on a terminal, so text appears in large blocks or
    // at the flush below. setvbuf has to come before anything is written to stdout, and on this
    // path nothing has been.
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    // The state shared by every command: the driver registry, the root (with its copy buffer size
    // and scratch folder) and whatever setup_layer and setup_ftp add.
    tp::cli::Tpfs t;
    t.reg = &tp::fs::registry();
    // A non-zero result means there is no root to resolve paths against. The system error text is
    // reported and the exit status is 1.
    if (tp::fs::root_init(&t.root) != 0) {
        tp::cli::report("cannot open the root folder", errno);
        return tp::cli::kExitFailure;
    }
    // May be empty when mkdtemp failed. The command then runs without a scratch folder.
    t.root.temp_dir = make_temp_dir();
    // The layer and FTP setup run only after the root and its scratch folder exist, and before the
    // command sees t.
    tp::cli::setup_layer(t);
    tp::cli::setup_ftp(t);
    // Copies argv[1] through argv[argc-1], so args[0] is the command word, for example {"cp",
    // "-r", "a", "b"}.
    int status = run(t, std::vector<std::string>(argv + 1, argv + argc));
    // The explicit flush catches write errors that full buffering would otherwise hide until exit,
    // such as a full disk or a closed pipe. It only turns a success into failure; an earlier
    // non-zero status is kept as it was.
    if (std::fflush(stdout) != 0 && status == tp::cli::kExitOk) {
        tp::cli::report("standard output", errno);
        status = tp::cli::kExitFailure;
    }
    // The root is released before its scratch folder is removed.
    tp::fs::root_release(&t.root);
    if (!t.root.temp_dir.empty()) {
        // The error_code overload of remove_all keeps a failed removal from throwing, and the exit
        // status is left unchanged by it.
        std::error_code ec;
        std::filesystem::remove_all(t.root.temp_dir, ec);
    }
    return status;
}
