/*
 * compress_run checks a CompressJob and leaves the target archive out of its own sources. For
 * types that hold no links it follows them. It then builds the archive under a hidden name beside
 * the target, or as a temporary zip for the self-extractor. The archive is filled by the class's
 * pack slot or by copy_tree, the inner container is finished before the outer one, and the result
 * is renamed into place; any failure removes the partial file. For "zip exe" the temporary zip
 * goes to sfx_build and is then deleted. decompress_run either uses the source class's extract-all
 * or lists the tree, reports names refused by the container and copies the rest.
 */
#include "archive/engine/compress_operation.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/zip.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/iso/iso.h"
#include "fs/path_rules.h"

namespace tp::archive {

namespace {

using namespace tp::fs;

// The zip class's compression password for the length of one run, on the target's root.
class PasswordScope {
  public:
    // The password is set for one run. The destructor clears it on every return path, and copying
    // is disabled so it is cleared only once.
    PasswordScope(FSRoot* root, const std::string& password) : root_(root) {
        if (root_) root_->callbacks.compression_password = password;
    }
    ~PasswordScope() {
        if (root_) root_->callbacks.compression_password.clear();
    }
    PasswordScope(const PasswordScope&) = delete;
    PasswordScope& operator=(const PasswordScope&) = delete;

  private:
    FSRoot* root_;
};

std::string mount_argument(const FSDriverClass* cls, const CompressOptions& o) {
    // Level clamped to 0..9: level 12 gives "9", and no_compression gives "0" whatever the level.
    if (cls == &kZipClass) return std::to_string(o.no_compression ? 0 : std::clamp(o.zip_level, 0, 9));
    if (cls == &kIsoClass) {
        IsoPackSettings s;
        s.label = o.label;
        s.preparer = o.creator;
        s.text = o.comments.substr(0, kCompressCommentsMax);
        s.iso_only = o.filename_encoding == 1;
        s.trans_tbl = o.iso_trans_tbl;
        s.application = o.iso_application;
        return iso_pack_argument(s);
    }
    // Any capacity other than 1 gives "0".
    if (cls == &kDskClass) return o.capacity == 1 ? "1" : "0";
    if (cls == &kWcxClass) return o.plugin;
    return {};
}

bool cancelled(FSCopyParams* p) {
    // True only when params and its cancel callback exist and the callback reports a cancel.
    return p && p->cancel && p->cancel(p->user);
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CompressResult fail(CompressStatus status, int error, const std::string& path) {
    CompressResult r;
    r.status = status;
    r.error = error;
    r.path = path;
    return r;
}

// A hidden name beside `path` in `d` for the archive in the making. The extension stays (a
// plug-in may go by it). Empty, with errno set, when none is free.
std::string name_beside(FSDriver* d, const std::string& path) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::minstd_rand random(std::random_device{}());
    const PathParts parts = split_path(path);
    constexpr size_t kNameMax = 255, kAdded = 8; // the leading dot and ".XXXXXX"
    // The base is cut so the name fits 255: with ext ".zip" the base keeps 243 characters, and "."
    // + base + "." + 6 letters + ".zip" is 255.
    const std::string base =
        parts.base.substr(0, kNameMax - std::min(kNameMax, kAdded + std::min(parts.ext.size(), kNameMax - kAdded)));
    // Up to 64 random tags are tried. A taken name tries again, and a stat failing for any reason
    // other than ENOENT gives up with that errno.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string tag;
        for (int i = 0; i < 6; ++i)
            tag += kLetters[random() % (sizeof kLetters - 1)];
        const std::string candidate = parts.dir + "." + base + "." + tag + parts.ext;
        // errno is cleared so that the ENOENT check below reads only this stat's error.
        errno = 0;
        if (driver_stat(d, candidate, nullptr) == 0) continue;
        return errno == ENOENT ? candidate : std::string();
    }
    errno = EEXIST;
    return {};
}

// Puts the finished archive in the target's place. On the local disk that is one rename, so the
// old archive is there until the new one replaces it.
int put_in_place(FSDriver* d, const std::string& from, const std::string& to) {
    // Elsewhere the old archive is removed before the rename, so for a moment no target exists.
    if (is_host(d)) return host_replace(d, from, to);
    if (driver_stat(d, to, nullptr) == 0 && driver_remove(d, to) != 0) return -1;
    return driver_rename(d, from, to);
}

// A listed node's path below the folder its list was made of.
std::string node_path(const FSTreeList& list, int32_t i) {
    std::string path = list[static_cast<size_t>(i)].entry.name;
    // Walks the parent links to the top: node "c" under "b" under "a" gives "a/b/c".
    for (int32_t p = list[static_cast<size_t>(i)].parent; p >= 0; p = list[static_cast<size_t>(p)].parent)
        path = list[static_cast<size_t>(p)].entry.name + "/" + path;
    return path;
}

// Copies the chain from `first` with everything below it, without the nodes marked in `drop`,
// appending to `out` under `parent` (-1: the top level, so node 0 heads it).
void copy_without(const FSTreeList& list, int32_t first, int32_t parent, const std::vector<bool>& drop,
                  FSTreeList* out) {
    // Nodes get new indices in out. The first kept child is linked from its parent and each later
    // one from the kept sibling before it.
    int32_t last = -1;
    for (int32_t i = first; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
        // A dropped node's whole subtree goes with it, because the recursion is never entered.
        if (drop[static_cast<size_t>(i)]) continue;
        const auto at = static_cast<int32_t>(out->size());
        FSTreeNode node = list[static_cast<size_t>(i)];
        node.parent = parent;
        node.first_child = node.next_sibling = -1;
        out->push_back(std::move(node));
        if (last >= 0)
            (*out)[static_cast<size_t>(last)].next_sibling = at;
        else if (parent >= 0)
            (*out)[static_cast<size_t>(parent)].first_child = at;
        last = at;
        copy_without(list, list[static_cast<size_t>(i)].first_child, at, drop, out);
    }
}

// The sources without the archive being replaced. `kept` holds the lists that had to change.
std::vector<CompressSource> leave_out_target(const CompressJob& job, const std::string& shown,
                                             std::vector<std::unique_ptr<FSTreeList>>* kept,
                                             std::vector<std::string>* left_out) {
    std::vector<CompressSource> sources = job.sources;
    FSEntry target;
    // A target that cannot be stat'ed is a new archive, and the sources stay as they are.
    if (driver_stat(job.target, job.target_path, &target) != 0) return sources; // a new archive
    const std::string name = file_name_of(job.target_path);
    // On the local disk the archive is recognized by inode and device, which also catches other
    // paths to the same file. Otherwise it is recognized by the same name and the same shown full
    // path.
    const bool identified = is_host(job.target) && target.unix_layout && target.inode != 0;
    for (CompressSource& s : sources) {
        const FSTreeList& list = *s.list;
        std::vector<bool> drop(list.size(), false);
        bool any = false;
        for (size_t i = 0; i < list.size(); ++i) {
            const FSEntry& e = list[i].entry;
            const bool same = identified && is_host(s.driver)
                                  ? e.unix_layout && e.inode == target.inode && e.device == target.device
                                  : e.name == name &&
                                        full_path(s.driver, join_path(s.folder, node_path(list, int32_t(i)), '/'),
                                                  '/') == shown;
            if (!same) continue;
            drop[i] = any = true;
            left_out->push_back(full_path(s.driver, join_path(s.folder, node_path(list, int32_t(i)), '/'), '/'));
        }
        // Lists with no match keep their original pointer. Only changed copies are owned by kept,
        // which must outlive the run.
        if (!any) continue;
        auto without = std::make_unique<FSTreeList>();
        copy_without(list, list.empty() ? -1 : 0, -1, drop, without.get());
        s.list = without.get();
        kept->push_back(std::move(without));
    }
    return sources;
}

// For a type that holds no links: the sources with their links followed. False (errno set) when a
// folder a link leads to could not be listed.
bool follow_sources(std::vector<CompressSource>* sources, std::vector<std::unique_ptr<FSTreeList>>* kept,
                    std::vector<CompressResult::Skipped>* skipped) {
    struct Context {
        const CompressSource* source;
        std::vector<CompressResult::Skipped>* skipped;
    };
    for (CompressSource& s : *sources) {
        // A list without symlinks is used as it is.
        if (std::none_of(s.list->begin(), s.list->end(), [](const FSTreeNode& n) { return n.entry.is_symlink(); }))
            continue;
        auto followed = std::make_unique<FSTreeList>(*s.list);
        Context c{&s, skipped};
        // Each link that could not be followed is recorded in skipped with its full path and
        // error.
        const auto note = [](const std::string& path, int error, void* user) {
            auto* ctx = static_cast<Context*>(user);
            ctx->skipped->push_back(
                {full_path(ctx->source->driver, join_path(ctx->source->folder, path, '/'), '/'), error});
        };
        // Links are followed on a copy, so the job's own list is never changed. A failure returns
        // false with errno from follow_links.
        if (follow_links(s.driver, s.folder, followed.get(), note, &c) != 0) return false;
        s.list = followed.get();
        kept->push_back(std::move(followed));
    }
    return true;
}

} // namespace

CompressResult compress_run(const CompressJob& job) {
    FSDriver* parent = job.target;
    if (!parent || job.type < 0 || job.type >= kCompressTypeCount)
        return fail(CompressStatus::kInvalid, EINVAL, {});
    const std::string shown = full_path(parent, job.target_path, '/');
    const CompressTypeInfo& info = compress_type_info(job.type);
    const FSDriverClass* innermost = info.inner ? info.inner : info.outer;

    CompressSelection selection;
    for (const CompressSource& s : job.sources) {
        if (!s.driver || !s.list) return fail(CompressStatus::kInvalid, EINVAL, shown);
        // The selection counts of all sources are combined for the same check the dialog's OK
        // button uses.
        const CompressSelection one = compress_selection(*s.list);
        selection.items += one.items;
        selection.has_folder = selection.has_folder || one.has_folder;
    }
    // Refused are a type that cannot take the selection or target, a packing class given more than
    // one source, and a target name without a base part.
    if (!compress_ok_enabled(job.type, selection, is_host(parent)) ||
        (innermost->pack && job.sources.size() != 1) || split_path(job.target_path).base.empty())
        return fail(CompressStatus::kInvalid, EINVAL, shown);
    // A read-only target is refused before anything is created.
    if (driver_is_read_only(parent)) return fail(CompressStatus::kReadOnlyTarget, EROFS, shown);

    std::vector<std::unique_ptr<FSTreeList>> kept;
    std::vector<std::string> left_out;
    std::vector<CompressSource> sources = leave_out_target(job, shown, &kept, &left_out);
    std::vector<CompressResult::Skipped> skipped;
    // The self-extractor's own unpacker makes files only: its zip gets what links name as well.
    const bool links_held = class_holds_links(innermost) && job.type != kCompressZipExe;
    // A failing follow_links is reported as a copy failure with its errno.
    if (!links_held && !follow_sources(&sources, &kept, &skipped))
        return fail(CompressStatus::kCopyFailed, errno, shown);
    // An empty folder makes an empty archive; sources that were all left out make none.
    if ((!left_out.empty() || !skipped.empty()) &&
        std::all_of(sources.begin(), sources.end(), [](const CompressSource& s) { return s.list->empty(); })) {
        CompressResult r = fail(CompressStatus::kNothingToPack, 0, shown);
        r.left_out = std::move(left_out);
        r.skipped = std::move(skipped);
        return r;
    }

    // Only the plain zip type gets the password; the others set an empty one.
    PasswordScope password(parent->root, job.type == kCompressZip ? job.options.password : std::string());

    // The outer container: beside the target, or for a self-extracting program a zip in the
    // temporary folder.
    FSRoot* root = parent->root;
    FSDriver* holder = parent;
    std::string path;
    if (job.type == kCompressZipExe) {
        // The self-extractor needs the host driver and a temporary folder for its zip.
        if (!root || !root->host || root->temp_dir.empty())
            return fail(CompressStatus::kCreateFailed, ENOENT, shown);
        holder = root->host;
        // Target "out/setup.exe" gives "<temp_dir>/setup.zip"; the leading slashes are then
        // stripped.
        path = join_path(root->temp_dir, split_path(file_name_of(job.target_path)).base + ".zip", '/');
        path.erase(0, path.find_first_not_of('/')); // relative to the host driver's root
    } else if ((path = name_beside(parent, job.target_path)).empty()) {
        return fail(CompressStatus::kCreateFailed, errno, shown);
    }
    FSDriver* outer =
        info.outer->mount_path(root, holder, path, kOpenNew, mount_argument(info.outer, job.options));
    if (!outer) return fail(CompressStatus::kCreateFailed, errno, shown);
    FSDriver* inner = nullptr;
    if (info.inner) {
        // The inner archive is created inside the outer container under the name
        // compress_inner_name derives from the target's file name.
        inner = info.inner->mount_path(root, outer,
                                       compress_inner_name(file_name_of(job.target_path), info.inner),
                                       kOpenNew, mount_argument(info.inner, job.options));
        if (!inner) {
            // errno is saved before the cleanup calls can change it.
            const int err = errno;
            driver_release(&outer);
            driver_remove(holder, path);
            return fail(CompressStatus::kCreateFailed, err, shown);
        }
    }

    FSDriver* archive = inner ? inner : outer;
    int rc = 0;
    // Earlier checks keep a packing class to one source, so only the front source is passed.
    if (driver_has(archive, FSSlot::kPack)) {
        const CompressSource& s = sources.front();
        rc = driver_pack(archive, s.driver, s.folder, s.list, job.params);
    } else {
        // The copy stops at the first source that fails.
        for (const CompressSource& s : sources)
            if ((rc = copy_tree(archive, "", s.driver, s.folder, *s.list, job.params)) != 0) break;
    }
    // errno is captured right after filling. A nonzero result counts as stopped when it was
    // ECANCELED or the cancel callback now reports a cancel.
    int err = errno;
    const bool stopped = rc != 0 && (err == ECANCELED || cancelled(job.params));

    // Inner first: its trailer goes into the outer container before that one is completed.
    int finished = 0;
    if (inner) {
        // A finish error is recorded only when filling succeeded, so the first failure's errno is
        // the one reported. The driver is released either way.
        if (driver_finish(inner) != 0 && rc == 0) {
            finished = -1;
            err = errno;
        }
        driver_release(&inner);
    }
    if (driver_finish(outer) != 0 && rc == 0 && finished == 0) {
        finished = -1;
        err = errno;
    }
    driver_release(&outer);
    // The rename happens only on full success. "zip exe" skips it because the builder writes the
    // target itself.
    if (rc == 0 && finished == 0 && job.type != kCompressZipExe &&
        put_in_place(parent, path, job.target_path) != 0) {
        finished = -1;
        err = errno;
    }
    if (rc != 0 || finished != 0) {
        driver_remove(holder, path);
        // Filling succeeded but finishing or renaming failed: create failed. Filling stopped:
        // cancelled, with ECANCELED. Otherwise: copy failed.
        const CompressStatus status = rc == 0   ? CompressStatus::kCreateFailed
                                      : stopped ? CompressStatus::kCancelled
                                                : CompressStatus::kCopyFailed;
        return fail(status, stopped ? ECANCELED : err, shown);
    }

    if (job.type == kCompressZipExe) {
        // The builder works on local paths, both for the temporary zip and for the program.
        const std::string zip = host_local_path(holder, path);
        const std::string program = host_local_path(parent, job.target_path);
        const int built = sfx_build(sfx_arguments(job.sfx, zip, program, job.sfx_intro_text),
                                    job.sfx_messages ? job.sfx_messages : stdout);
        // The temporary zip is deleted whether or not the build succeeded.
        driver_remove(holder, path);
        if (built != 0) return fail(CompressStatus::kCreateFailed, EIO, shown);
        driver_notify_change(parent, job.target_path); // the builder wrote past the driver
    }
    CompressResult ok;
    ok.path = shown;
    ok.left_out = std::move(left_out);
    ok.skipped = std::move(skipped);
    return ok;
}

bool decompress_extracts_all(const DecompressJob& job) {
    // Extract-all is used only for the whole archive (no selection, the root folder) and only when
    // the class provides that slot.
    return job.source && !job.selection && job.source_folder.empty() &&
           driver_has(job.source, FSSlot::kExtractAll);
}

DecompressStatus decompress_run(const DecompressJob& job) {
    FSDriver* target = job.target;
    FSDriver* source = job.source;
    if (!target || !source) {
        // errno is set so callers can report why the run was refused.
        errno = EINVAL;
        return DecompressStatus::kFailed;
    }
    if (driver_is_read_only(target)) {
        errno = EROFS;
        return DecompressStatus::kReadOnlyTarget;
    }
    int rc;
    if (decompress_extracts_all(job)) {
        rc = driver_extract_all(source, target, job.target_folder, job.params);
    } else {
        FSTreeList listed;
        const FSTreeList* list = job.selection;
        // Without a selection, the source folder is listed here and that list is copied.
        if (!list) {
            if (list_tree(source, job.source_folder, &listed) != 0) return DecompressStatus::kFailed;
            list = &listed;
            // The whole archive: members whose names would reach outside the target never entered
            // its tree. Each is reported and counted (as the classes' extract-all does), the rest
            // extracted.
            if (job.source_folder.empty()) {
                for (const std::string& name : container_refused(source)) {
                    // Each refused name is reported with EPERM. A 0 answer (stop), or a run
                    // without params, ends it as cancelled or failed before anything is extracted.
                    if (!job.params || copy_report_failure(source, name, EPERM, job.params) == 0)
                        return cancelled(job.params) ? DecompressStatus::kCancelled : DecompressStatus::kFailed;
                }
            }
        }
        rc = copy_tree(target, job.target_folder, source, job.source_folder, *list, job.params);
    }
    if (rc == 0) return DecompressStatus::kOk;
    // A nonzero result is a cancel when errno is ECANCELED or the cancel callback reports one, and
    // a failure otherwise.
    return errno == ECANCELED || cancelled(job.params) ? DecompressStatus::kCancelled
                                                       : DecompressStatus::kFailed;
}

} // namespace tp::archive
