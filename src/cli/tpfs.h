// tpfs: the file-system layer on the command line. Each command is a thin use of the layer: paths
// are resolved through the registry as the panes resolve them; cp, mv, rm and op run the panes'
// own transfer and delete (ops/engine), extraction and packing the layer's routines.
//
// Exit status: 0 success, 1 failure (a message with the system's error text on standard error),
// 2 usage.
#pragma once

#include <string>
#include <vector>

#include "fs/fs.h"

namespace tp::cli {

enum : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Tpfs {
    fs::FSRoot root;
    const fs::FSRegistry* reg = nullptr;
};

// A place named by an argument: an entry `name` in the folder of a location, or the root of the
// location's driver when `name` is empty. A path that names a container file is the file (its
// content is the path with a trailing '/'), unless the caller asks for the mounted container.
struct Place {
    fs::FSLocation loc;
    std::string name;
    bool exists = false;
    fs::FSEntry entry; // when it exists

    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { fs::location_release(&loc); }
    std::string inner() const; // the path inside the driver
    std::string full() const;  // the text path
    bool is_folder() const { return exists && (name.empty() || entry.opens_as_folder()); }
};

enum class PlaceKind {
    Existing,  // must exist
    MayBeNew,  // the last component may be missing (a target)
    Container, // must exist; a container file is the mounted container's root
};

// An argument made absolute against the current folder.
std::string absolute_path(const std::string& arg);

// Resolves an argument (relative paths against the current folder). Answers 0, or -1 with errno.
int find_place(Tpfs& t, const std::string& arg, PlaceKind kind, Place* out);

// find_place, with the failure reported as "tpfs: ARG: error text".
int find_place_or_report(Tpfs& t, const std::string& arg, PlaceKind kind, Place* out);

// The kinds of entries of the unix layout: the letter of ls -l and a word.
struct UnixType {
    uint32_t type;
    char letter;
    const char* word;
};
const UnixType& unix_type(uint32_t mode);

// "tpfs: WHAT: error text" on standard error (the text of `err`, or nothing when it is 0).
void report(const std::string& what, int err);
// "tpfs: cannot VERB 'PATH': cause" for an entry of a copy or extraction that did not arrive. The
// entries the copy engine refuses are told in words: a symbolic link in the target's way (ELOOP)
// and a member whose name would reach outside the target (EPERM for a name the archive does not
// list).
void report_not_copied(const std::string& verb, fs::FSDriver* source, const std::string& path, int err);
// The words for ELOOP there.
inline constexpr const char* kLinkInTheWay = "a symbolic link in the target is in its way (never followed)";

// Ctrl+C during a long command: between catch_interrupt() and release_interrupt() it only raises
// a flag that the command polls, so that the command can stop cleanly and remove what it left
// half made.
void catch_interrupt();
void release_interrupt();
bool interrupted();

// Attribute letters of a record in its own layout: "drwxr-xr-x" (unix) or "drhsa" (Windows).
std::string attribute_letters(const fs::FSEntry& e);
// ISO 8601 in UTC ("2024-05-01T12:00:00Z"), "-" for an unknown time.
std::string iso_time(int64_t t);

// The commands: argv[0] is the command's name.
int cmd_ls(Tpfs& t, const std::vector<std::string>& args);
int cmd_stat(Tpfs& t, const std::vector<std::string>& args);
int cmd_cat(Tpfs& t, const std::vector<std::string>& args);
int cmd_cp(Tpfs& t, const std::vector<std::string>& args);
int cmd_mv(Tpfs& t, const std::vector<std::string>& args);
int cmd_rm(Tpfs& t, const std::vector<std::string>& args);
int cmd_mkdir(Tpfs& t, const std::vector<std::string>& args);
int cmd_info(Tpfs& t, const std::vector<std::string>& args);
int cmd_test(Tpfs& t, const std::vector<std::string>& args);
int cmd_detect(Tpfs& t, const std::vector<std::string>& args);
int cmd_pack(Tpfs& t, const std::vector<std::string>& args);    // tpfs_pack.cpp
int cmd_makesfx(Tpfs& t, const std::vector<std::string>& args); // tpfs_pack.cpp
int cmd_extract(Tpfs& t, const std::vector<std::string>& args); // tpfs_extract.cpp
// Applies $TPFS_CLASSES to the registry, loads the packer plug-ins (from the folder
// $TPFS_PLUGINS, else the plug-in folder of the installation or build folder) and prints the
// diagnostics of the classes read through libraries on standard error as "tpfs: CLASS: TEXT"
// (tpfs_plugins.cpp; the diagnostic callback of t's root).
void setup_layer(Tpfs& t);
// ftp:// paths (tpfs_ftp.cpp): the login from the path, ~/.netrc, the terminal, else anonymous;
// $TPFS_FTP_TLS (off|auto|require), $TPFS_FTP_CAFILE, $TPFS_FTP_TIMEOUT (seconds),
// $TPFS_FTP_ACTIVE (1: active mode), $TPFS_FTP_LOG (the protocol dialogue: "1" on standard
// error, else appended to that file).
void setup_ftp(Tpfs& t);
// The file tools (tpfs_tools.cpp): touch; crc and md5 (argv[0] picks); base64, unbase64, bin2c.
int cmd_touch(Tpfs& t, const std::vector<std::string>& args);
int cmd_checksum(Tpfs& t, const std::vector<std::string>& args);
int cmd_convert(Tpfs& t, const std::vector<std::string>& args);
// op copy|move|delete (tpfs_ops.cpp): the file manager's operations.
int cmd_op(Tpfs& t, const std::vector<std::string>& args);
// hex and hexdump (tpfs_hex.cpp): the hex viewer's lines and its dump.
int cmd_hex(Tpfs& t, const std::vector<std::string>& args);
int cmd_hexdump(Tpfs& t, const std::vector<std::string>& args);

// Splits "-abc" style options from operands ("--" ends the options; a lone "-" is an operand).
// `known` lists the option letters; long options are matched whole against `long_known`.
// Answers false (after a message) on an unknown option.
bool parse_options(const std::vector<std::string>& args, const std::string& known,
                   const std::vector<std::string>& long_known, std::string* letters,
                   std::vector<std::string>* long_given, std::vector<std::string>* operands);

} // namespace tp::cli
