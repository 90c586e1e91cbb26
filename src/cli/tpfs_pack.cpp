// tpfs pack: every compress type of the file manager through the same compress operation, and
// tpfs makesfx: the self-extractor builder on its own.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/engine/compress_operation.h"
#include "cli/tpfs.h"
#include "fs/containers/wcx_plugin.h"
#include "fs/host.h"

namespace tp::cli {

using namespace tp::archive;
using namespace tp::fs;

namespace {

// Printed on standard error for any usage fault. The long options are listed only in the full
// help.
const char kUsage[] = "usage: tpfs pack [-0..-9] [-fv] [OPTIONS] FORMAT TARGET SOURCE...\n"
                      "  FORMAT: zip zip-exe iso iso.zip gz tar tar.gz (tgz) bz2 tar.bz2 (tbz2) dsk wcx:EXT\n"
                      "  (tpfs --help lists the options)\n";

struct PackRun {
    bool verbose = false;
};

// Returns 0 to stop once Ctrl+C has been caught, and 1 to go on.
int on_progress(int64_t, int64_t, int64_t, void*) {
    return interrupted() ? 0 : 1;
}
// The opposite convention from on_progress: 1 here means "cancel".
int on_cancel(void*) {
    return interrupted() ? 1 : 0;
}
// With -v the operation's progress lines are written as they come, without any newline being
// added.
void on_text(const std::string& line, void* user) {
    if (static_cast<PackRun*>(user)->verbose) std::fputs(line.c_str(), stderr);
}
// With -v, one line per source file as the pack begins it. Used only for types whose stage has its
// own pack.
void on_begin(const std::string& source, const std::string&, int64_t, void* user) {
    if (static_cast<PackRun*>(user)->verbose) std::fprintf(stderr, "%s\n", source.c_str());
}
// One file that cannot be packed stops the pack: a partial archive is not left behind.
int on_failure(FSDriver* source, const std::string& path, FSCopyParams*) {
    if (errno != 0 && errno != ECANCELED) report("cannot pack '" + full_path(source, path, '/') + "'", errno);
    return 0;
}
// The archive is new: an entry that exists already is a second source under the same name (CP/M
// names shrink to 8.3 upper case).
int on_confirm(FSDriver*, const std::string&, const FSEntry& there, FSDriver* source, const std::string& path,
               const FSEntry&, void*) {
    report("'" + full_path(source, path, '/') + "' would replace " + there.name + " in the archive", EEXIST);
    return -1;
}

// Matches only the "--KEY=" form, for example "--title=Setup" gives "Setup" and "--title=" gives
// an empty value. A bare "--title" does not match, and *out is left untouched when there is no
// match.
bool value_of(const std::string& arg, const char* key, std::string* out) {
    const std::string prefix = std::string("--") + key + "=";
    if (arg.compare(0, prefix.size(), prefix) != 0) return false;
    *out = arg.substr(prefix.size());
    return true;
}

// The parsed command line, before the type is known. Options that belong to one type are only
// recorded here and checked against the type in cmd_pack.
struct Request {
    std::string letters;
    CompressOptions options;
    SfxSettings sfx;
    std::string capacity;
    bool password = false;
    std::vector<std::string> operands;
    std::vector<std::string> iso_given, sfx_given; // options that belong to one type
};

// Starts at index 1 because args[0] is "pack". Operands keep their order: format, target, then the
// sources.
bool parse(const std::vector<std::string>& args, Request* r) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // A lone "-" counts as an operand, because it is shorter than two characters.
        if (a.size() < 2 || a[0] != '-') {
            r->operands.push_back(a);
        } else if (a == "--") {
            // Everything after "--" is taken as operands, even text that begins with "-".
            r->operands.insert(r->operands.end(), args.begin() + long(i) + 1, args.end());
            break;
        } else if (a == "--password-stdin") {
            r->password = true;
        } else if (value_of(a, "capacity", &r->capacity)) {
        } else if (a == "--iso-only" || a == "--trans-tbl" || value_of(a, "label", &r->options.label) ||
                   value_of(a, "preparer", &r->options.creator) ||
                   value_of(a, "application", &r->options.iso_application) ||
                   value_of(a, "text", &r->options.comments)) {
            if (a == "--iso-only") r->options.filename_encoding = 1;
            if (a == "--trans-tbl") r->options.iso_trans_tbl = true;
            r->iso_given.push_back(a);
        } else if (a == "--auto-extract" || a == "--no-gui" || value_of(a, "title", &r->sfx.title) ||
                   value_of(a, "intro", &r->sfx.intro_file) || value_of(a, "website", &r->sfx.website) ||
                   value_of(a, "default-folder", &r->sfx.default_folder) ||
                   value_of(a, "icon", &r->sfx.icon_file) || value_of(a, "exec", &r->sfx.exec)) {
            if (a == "--auto-extract") r->sfx.auto_extract = true;
            if (a == "--no-gui") r->sfx.no_gui = true;
            r->sfx_given.push_back(a);
        } else if (a[1] != '-' && a.find_first_not_of("0123456789fv", 1) == std::string::npos) {
            r->letters += a.substr(1);
        } else {
            std::fprintf(stderr, "tpfs pack: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The sources as the compress operation takes them: entries grouped by the folder they lie in;
// "FOLDER/" stands for the folder's content.
struct Sources {
    // The Places and lists are owned here so that the raw pointers in groups stay valid for the
    // whole job. unique_ptr keeps their addresses fixed while the vectors grow.
    std::vector<std::unique_ptr<Place>> places;
    std::vector<std::unique_ptr<FSTreeList>> lists;
    std::vector<CompressSource> groups;
};

// Entries named one by one are gathered into one group per folder. "FOLDER/" and roots each become
// a group of their own, listed as a whole tree. The named groups are then listed in a second pass,
// one call per group.
bool collect_sources(Tpfs& t, const std::vector<std::string>& args, Sources* out) {
    std::vector<std::vector<std::string>> names; // per group
    for (const std::string& arg : args) {
        auto p = std::make_unique<Place>();
        // "/" alone is not "content" here, but its empty name sends it into the same branch below,
        // so a root always packs its content.
        const bool content = arg.size() > 1 && arg.back() == '/';
        if (find_place(t, arg, content ? PlaceKind::Container : PlaceKind::Existing, p.get()) != 0) {
            report(arg, errno);
            return false;
        }
        if (content || p->name.empty()) {
            if (!p->is_folder()) {
                report(arg, ENOTDIR);
                return false;
            }
            auto list = std::make_unique<FSTreeList>();
            if (list_tree(p->loc.driver, p->inner(), list.get()) != 0) {
                report("cannot list '" + p->full() + "'", errno);
                return false;
            }
            out->groups.push_back({p->loc.driver, p->inner(), list.get()});
            out->lists.push_back(std::move(list));
            // The empty name list marks a group that is already listed. The search below skips it,
            // so no named entry joins a content group.
            names.emplace_back(); // listed already
        } else {
            const std::string folder = full_path(p->loc.driver, p->loc.folder, '/');
            size_t g = 0;
            // Groups are matched by the folder's full path text. For example "/a/x /b/z /a/y"
            // gives the groups /a [x, y] and /b [z].
            while (
                g < out->groups.size() &&
                (!names[g].size() || full_path(out->groups[g].driver, out->groups[g].folder, '/') != folder))
                ++g;
            if (g == out->groups.size()) {
                out->groups.push_back({p->loc.driver, p->loc.folder, nullptr});
                names.emplace_back();
            }
            names[g].push_back(p->name);
        }
        out->places.push_back(std::move(p));
    }
    for (size_t g = 0; g < out->groups.size(); ++g) {
        if (names[g].empty()) continue;
        auto list = std::make_unique<FSTreeList>();
        if (list_selection(out->groups[g].driver, out->groups[g].folder, names[g], true, list.get()) != 0) {
            report("cannot list the sources", errno);
            return false;
        }
        out->groups[g].list = list.get();
        out->lists.push_back(std::move(list));
    }
    return true;
}

// Why a type cannot take these sources or this target, or empty when it can.
std::string refusal(int type, const CompressSelection& s, bool local_target, size_t groups) {
    const std::string format = compress_format_name(type, {});
    if (compress_ok_enabled(type, s, local_target)) {
        const CompressTypeInfo& info = compress_type_info(type);
        // Applies to types whose pack stage (inner, otherwise outer) has pack. The help names iso,
        // iso.zip and wcx: as needing all their sources in one folder.
        if (groups > 1 && (info.inner ? info.inner : info.outer)->pack)
            return "the sources of " + format + " lie in one folder";
        return {};
    }
    if (type == kCompressGz || type == kCompressBz2) return "a " + format + " file holds exactly one file";
    if (type == kCompressDsk) return "a disk image holds files only";
    return "the target must be on the local disk";
}

// Reads the file as bytes. A file that cannot be opened sets failbit without eof, so *ok becomes
// false. A file read to its end leaves the stream good, so *ok becomes true.
std::string read_whole(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = static_cast<bool>(in) || in.eof();
    return s;
}

// Moves the builder's messages to standard error.
void pass_on(std::FILE* messages) {
    if (!messages) return;
    std::rewind(messages);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, messages)) > 0;)
        std::fwrite(buf, 1, n, stderr);
}

} // namespace

// Parses the options, checks them against the type, then checks the target and lists every source.
// The refusal rules and size limits are tested before anything is written, and only then is
// compress_run called with the callbacks above.
int cmd_pack(Tpfs& t, const std::vector<std::string>& args) {
    Request rq;
    if (!parse(args, &rq)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    std::string plugin;
    const std::string format = rq.operands.empty() ? std::string() : rq.operands[0];
    // tgz and tbz2 are aliases handled here. Every other name, including wcx:EXT, goes to
    // compress_type_of_format, which also fills plugin.
    int type = format == "tgz"    ? kCompressTarGz
               : format == "tbz2" ? kCompressTarBz2
                                  : compress_type_of_format(format, &plugin);
    // Needs at least the format, the target and one source, so three operands.
    if (type < 0 || rq.operands.size() < 3) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (type == kCompressPlugin && !wcx_find_extension(plugin)) {
        report("no packer plug-in writes '" + plugin + "'", ENOENT);
        return kExitFailure;
    }
    CompressOptions& options = rq.options;
    options.plugin = plugin;
    // True for the types whose outer stage is zip's. Only these accept -0..-9.
    const bool zip_outer = compress_type_info(type).outer == compress_type_info(kCompressZip).outer;
    auto wrong = [&](const std::string& what) {
        report(what + " does not apply to " + compress_format_name(type, plugin), EINVAL);
        return kExitUsage;
    };
    // Options recorded for one type are refused with status 2 when another type is chosen; the
    // first one given is named.
    if (!rq.iso_given.empty() && type != kCompressIso && type != kCompressIsoZip)
        return wrong(rq.iso_given[0]);
    if (!rq.sfx_given.empty() && type != kCompressZipExe) return wrong(rq.sfx_given[0]);
    if (rq.password && type != kCompressZip) return wrong("--password-stdin");
    if (!rq.capacity.empty() && type != kCompressDsk) return wrong("--capacity");
    if (rq.capacity != "" && rq.capacity != "178" && rq.capacity != "716") {
        report("--capacity is 178 or 716", EINVAL);
        return kExitUsage;
    }
    // 716 maps to 1 and anything else, including no --capacity, maps to 0 (178K).
    options.capacity = rq.capacity == "716" ? 1 : 0;
    // The last digit wins: "-3 -9" gives letters "39" and level 9.
    const size_t digit = rq.letters.find_last_of("0123456789");
    if (digit != std::string::npos) {
        if (!zip_outer) return wrong(std::string("-") + rq.letters[digit]);
        options.zip_level = rq.letters[digit] - '0';
        // Level 0 also sets no_compression. As the help says, data is still deflated then.
        options.no_compression = options.zip_level == 0 ? 1 : 0;
    }
    const bool force = rq.letters.find('f') != std::string::npos;
    PackRun run;
    run.verbose = rq.letters.find('v') != std::string::npos;
    // Only the first line of standard input is read. An empty line or end of input is a usage
    // error.
    if (rq.password) {
        // From standard input rather than the command line, where every user could read it.
        if (!std::getline(std::cin, options.password) || options.password.empty()) {
            report("no password on standard input", EINVAL);
            return kExitUsage;
        }
    }
    // gz and bz2 take exactly one source: format, target and one file make three operands.
    if ((type == kCompressGz || type == kCompressBz2) && rq.operands.size() != 3) {
        report("a " + format + " file holds exactly one file", EINVAL);
        return kExitUsage;
    }

    Place target;
    if (find_place(t, rq.operands[1], PlaceKind::MayBeNew, &target) != 0) {
        report(rq.operands[1], errno);
        return kExitFailure;
    }
    // An existing folder is always refused. An existing file is replaced only with -f.
    if (target.exists && (target.is_folder() || !force)) {
        report("'" + target.full() + "' " +
                   (target.is_folder() ? "is a folder: give the archive's name"
                                       : "exists (use -f to replace it)"),
               0);
        return kExitFailure;
    }
    // Every source is listed before the archive is made, so that the archive in the making is
    // never among them (an existing one that is replaced is left out by the operation).
    Sources sources;
    if (!collect_sources(t, {rq.operands.begin() + 2, rq.operands.end()}, &sources)) return kExitFailure;
    CompressSelection selection;
    FSTreeStats stats;
    // Items and total sizes are added across the groups, and largest_file is the maximum over
    // them. These totals feed refusal and the size limit check.
    for (const CompressSource& g : sources.groups) {
        const CompressSelection s = compress_selection(*g.list);
        selection.items += s.items;
        selection.has_folder = selection.has_folder || s.has_folder;
        const FSTreeStats one = compress_stats(*g.list);
        stats.total_size += one.total_size;
        stats.largest_file = std::max(stats.largest_file, one.largest_file);
    }
    // is_host tells whether the target lies on the local disk, which some types require.
    if (const std::string why = refusal(type, selection, is_host(target.loc.driver), sources.groups.size());
        !why.empty()) {
        report(why, 0);
        return kExitFailure;
    }
    switch (compress_check_limits(type, options, stats)) {
    case CompressLimit::kFormatCapacity:
        report("Format can hold only " + std::to_string(compress_dsk_limit(options.capacity)) + " bytes (" +
                   std::to_string(stats.total_size) + " given)",
               0);
        return kExitFailure;
    case CompressLimit::kFileTooLarge:
        report(std::string("Compression engine cannot handle files >") + kCompressZipFileLimitText, 0);
        return kExitFailure;
    case CompressLimit::kFits:
        break;
    }

    CompressJob job;
    job.type = type;
    job.options = options;
    job.sources = sources.groups;
    job.target = target.loc.driver;
    job.target_path = target.inner();
    job.sfx = rq.sfx;
    // Deletes the message file with fclose when it goes out of scope. It stays null for types
    // other than zip-exe.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> messages(nullptr, std::fclose);
    if (type == kCompressZipExe) {
        // The intro and icon paths are made absolute against the current folder.
        for (std::string* file : {&job.sfx.intro_file, &job.sfx.icon_file})
            if (!file->empty()) *file = absolute_path(*file);
        if (!job.sfx.intro_file.empty()) {
            bool ok = false;
            job.sfx_intro_text = read_whole(job.sfx.intro_file, &ok);
            if (!ok) {
                report(job.sfx.intro_file, errno);
                return kExitFailure;
            }
        }
        // An anonymous temporary file that collects the builder's messages. pass_on shows them
        // later.
        messages.reset(std::tmpfile());
        job.sfx_messages = messages.get();
    }
    FSCopyParams params;
    params.user = &run;
    params.buffer_size = t.root.copy_buffer;
    params.progress = on_progress;
    params.cancel = on_cancel;
    params.failure = on_failure;
    params.confirm = on_confirm;
    const CompressTypeInfo& info = compress_type_info(type);
    // Types with a pack stage report each file as it begins. The others deliver their progress as
    // text lines.
    if ((info.inner ? info.inner : info.outer)->pack)
        params.file_begin = on_begin;
    else
        params.text = on_text;
    job.params = &params;

    // Ctrl+C is caught only while the archive is being made.
    catch_interrupt();
    const CompressResult result = compress_run(job);
    release_interrupt();
    // The builder's messages are shown when the run fails or -v was given.
    if (result.status != CompressStatus::kOk || run.verbose) pass_on(messages.get());
    for (const std::string& path : result.left_out)
        report("left out '" + path + "': it is the archive being written", 0);
    for (const CompressResult::Skipped& s : result.skipped)
        report("skipped symbolic link '" + s.path + "'", s.error);
    switch (result.status) {
    case CompressStatus::kOk:
        // Skipped links still leave a finished archive, but they make the exit status 1.
        return result.skipped.empty() ? kExitOk : kExitFailure;
    case CompressStatus::kReadOnlyTarget:
        report("'" + result.path + "': Target is read-only", 0);
        break;
    case CompressStatus::kCreateFailed:
        report("Failed to create file " + result.path, result.error);
        break;
    case CompressStatus::kCancelled:
        report("cancelled", 0);
        break;
    case CompressStatus::kNothingToPack:
        report("nothing to pack into '" + result.path + "': every source was left out", 0);
        break;
    case CompressStatus::kCopyFailed:
    case CompressStatus::kInvalid:
        report("cannot write '" + result.path + "'", result.error);
        break;
    }
    return kExitFailure;
}

// Everything after "makesfx" goes to the builder unchanged, and its messages go to standard
// output. Only a result of 0 counts as success.
int cmd_makesfx(Tpfs&, const std::vector<std::string>& args) {
    return sfx_build({args.begin() + 1, args.end()}, stdout) == 0 ? kExitOk : kExitFailure;
}

} // namespace tp::cli
