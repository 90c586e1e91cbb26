#include "archive/engine/compress_operation.h"

#include <algorithm>
#include <cerrno>

#include "fs/classes.h"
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
    if (cls == &kDskClass) return o.capacity == 1 ? "1" : "0";
    if (cls == &kWcxClass) return o.plugin;
    return {};
}

bool cancelled(FSCopyParams* p) {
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
        const CompressSelection one = compress_selection(*s.list);
        selection.items += one.items;
        selection.has_folder = selection.has_folder || one.has_folder;
    }
    if (!compress_ok_enabled(job.type, selection, is_host(parent)) ||
        (innermost->pack && job.sources.size() != 1) || split_path(job.target_path).base.empty())
        return fail(CompressStatus::kInvalid, EINVAL, shown);
    if (driver_is_read_only(parent)) return fail(CompressStatus::kReadOnlyTarget, EROFS, shown);

    PasswordScope password(parent->root, job.type == kCompressZip ? job.options.password : std::string());

    // The outer container: the target, or for a self-extracting program a zip in the temporary folder.
    FSRoot* root = parent->root;
    FSDriver* holder = parent;
    std::string path = job.target_path;
    if (job.type == kCompressZipExe) {
        if (!root || !root->host || root->temp_dir.empty())
            return fail(CompressStatus::kCreateFailed, ENOENT, shown);
        holder = root->host;
        path = join_path(root->temp_dir, split_path(file_name_of(job.target_path)).base + ".zip", '/');
        path.erase(0, path.find_first_not_of('/')); // relative to the host driver's root
    }
    FSDriver* outer =
        info.outer->mount_path(root, holder, path, kOpenNew, mount_argument(info.outer, job.options));
    if (!outer) return fail(CompressStatus::kCreateFailed, errno, shown);
    FSDriver* inner = nullptr;
    if (info.inner) {
        inner = info.inner->mount_path(root, outer,
                                       compress_inner_name(file_name_of(job.target_path), info.inner),
                                       kOpenNew, mount_argument(info.inner, job.options));
        if (!inner) {
            const int err = errno;
            driver_release(&outer);
            driver_remove(holder, path);
            return fail(CompressStatus::kCreateFailed, err, shown);
        }
    }

    FSDriver* archive = inner ? inner : outer;
    int rc = 0;
    if (driver_has(archive, FSSlot::kPack)) {
        const CompressSource& s = job.sources.front();
        rc = driver_pack(archive, s.driver, s.folder, s.list, job.params);
    } else {
        for (const CompressSource& s : job.sources)
            if ((rc = copy_tree(archive, "", s.driver, s.folder, *s.list, job.params)) != 0) break;
    }
    int err = errno;
    const bool stopped = rc != 0 && (err == ECANCELED || cancelled(job.params));

    // Inner first: its trailer goes into the outer container before that one is completed.
    int finished = 0;
    if (inner) {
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
    if (rc != 0 || finished != 0) {
        driver_remove(holder, path);
        const CompressStatus status = rc == 0   ? CompressStatus::kCreateFailed
                                      : stopped ? CompressStatus::kCancelled
                                                : CompressStatus::kCopyFailed;
        return fail(status, stopped ? ECANCELED : err, shown);
    }

    if (job.type == kCompressZipExe) {
        const std::string zip = host_local_path(holder, path);
        const std::string program = host_local_path(parent, job.target_path);
        const int built = sfx_build(sfx_arguments(job.sfx, zip, program, job.sfx_intro_text),
                                    job.sfx_messages ? job.sfx_messages : stdout);
        driver_remove(holder, path);
        if (built != 0) return fail(CompressStatus::kCreateFailed, EIO, shown);
        driver_notify_change(parent, job.target_path); // the builder wrote past the driver
    }
    CompressResult ok;
    ok.path = shown;
    return ok;
}

bool decompress_extracts_all(const DecompressJob& job) {
    return job.source && !job.selection && job.source_folder.empty() &&
           driver_has(job.source, FSSlot::kExtractAll);
}

DecompressStatus decompress_run(const DecompressJob& job) {
    FSDriver* target = job.target;
    FSDriver* source = job.source;
    if (!target || !source) {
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
        if (!list) {
            if (list_tree(source, job.source_folder, &listed) != 0) return DecompressStatus::kFailed;
            list = &listed;
        }
        rc = copy_tree(target, job.target_folder, source, job.source_folder, *list, job.params);
    }
    if (rc == 0) return DecompressStatus::kOk;
    return errno == ECANCELED || cancelled(job.params) ? DecompressStatus::kCancelled
                                                       : DecompressStatus::kFailed;
}

} // namespace tp::archive
