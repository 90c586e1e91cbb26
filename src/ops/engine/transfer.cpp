/*
 * One Transfer object drives one run. run checks the record and picks a single rename, a rename by
 * mask, moves by rename, or copies through copy_node or the scratch stage. set_up_params wires the
 * layer's callbacks, through the user pointer, to the shared meter, overwrite policy, handler and
 * result. running_ is the shared stop flag: callbacks, answers and alive clear it, and every loop
 * checks it. A move into a CP/M image or a stream archive queues its sources in pending_removals
 * instead of removing them at once.
 */
#include "ops/engine/transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fs/classes.h"
#include "fs/cpm/dsk.h"
#include "fs/driver_calls.h"
#include "fs/path_rules.h"
#include "ops/engine/rename_mask.h"

namespace tp::ops {

using namespace tp::fs;

namespace {

// Trailing slashes are dropped first: "a/b/" gives "b", and a name without a slash comes back
// whole, since npos + 1 is 0.
std::string last_component(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.substr(p.find_last_of('/') + 1);
}

bool read_only_driver(FSDriver* d) {
    return driver_is_read_only(d);
}

// Gives a read-only entry its owner's write permission back (or clears the Windows attributes).
void make_writable(FSDriver* d, const std::string& path, const FSEntry& e) {
    // Acts only on read-only entries that are not links, on drivers that can set attributes. A
    // Unix-layout entry keeps its permission bits and gains owner write; any other gets attributes
    // 0.
    if (!driver_has(d, FSSlot::kSetAttr) || e.is_symlink() || !e.is_read_only()) return;
    driver_set_attr(d, path, e.unix_layout ? ((e.mode & 07777) | kModeOwnerWrite) : 0);
}

enum class Step { Next, Stop };

class Transfer {
  public:
    Transfer(OperationRecord& record, TransferHandler& handler) : rec_(record), h_(handler) {}
    ~Transfer() { close_stage(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    TransferResult run();

  private:
    // Latches: once the handler reports a cancel, running_ stays false even if running() later
    // answers true.
    bool alive() {
        if (running_ && !h_.running()) running_ = false;
        return running_;
    }
    std::string shown(FSDriver* d, const std::string& path) const { return full_path(d, path, '/'); }
    // Compared with the counted total, which copy_unlisted raises as it lists entries.
    bool more_files() const { return files_started_ < rec_.totals.files; }

    void set_up_params(bool move);
    int settle(FSDriver* target, const std::string& tp, const FSEntry& te, FSDriver* source,
               const std::string& sp, const FSEntry& se);
    bool ask_failure(const std::string& source_shown, int error);
    int remove_moved_file(FSDriver* d, const std::string& path);

    TransferResult rename_single();
    TransferResult rename_by_mask();
    Step move_by_rename(const std::string& sp, const std::string& tp);
    Step copy_listed(const std::string& sp, const std::string& tp, const FSTreeList& list, int index);
    Step copy_unlisted(const std::string& name, const std::string& sp, const std::string& tp);
    Step copy_staged(const std::string& sp, const std::string& tp, const FSTreeList& list, int index);
    Step stage_file(const std::string& sp, const std::string& tp, const FSEntry& e);
    bool open_stage();
    void close_stage();

    static Transfer* of(void* user) { return static_cast<Transfer*>(user); }

    OperationRecord& rec_;
    TransferHandler& h_;
    FSDriver* src_ = nullptr;
    FSDriver* dst_ = nullptr;
    FSCopyParams params_;
    OverwritePolicy policy_;
    ProgressMeter meter_;
    std::unique_ptr<char[]> buffer_;
    size_t buffer_cap_ = 0;
    bool ftp_ = false;
    bool running_ = true;
    int64_t files_started_ = 0;
    TransferResult result_;
    // The target keeps what it receives in memory until it is written back (a CP/M image): a
    // move removes its sources only once the target has been written.
    bool commit_first_ = false;
    void commit_moved_sources();
    // Scratch folder (and a host driver on it) for copies into archives written as streams.
    bool staged_ = false;
    std::string stage_dir_;
    FSDriver* stage_ = nullptr;
    int stage_serial_ = 0;
};

void Transfer::set_up_params(bool move) {
    params_ = FSCopyParams{};
    params_.user = this;
    // A listed record allocates no more than the selection's total bytes, within 1..buffer_size: a
    // 10-byte selection gets a 10-byte buffer. An unlisted one gets the configured size, at least
    // 1.
    buffer_cap_ = rec_.listed ? static_cast<size_t>(std::clamp<int64_t>(
                                    rec_.totals.bytes, 1, static_cast<int64_t>(rec_.buffer_size)))
                              : std::max<size_t>(rec_.buffer_size, 1);
    buffer_.reset(new char[buffer_cap_]);
    params_.buffer = buffer_.get();
    params_.buffer_size = buffer_cap_;
    // Returns 1 to go on and 0 to make the layer stop this copy.
    params_.progress = [](int64_t chunk, int64_t, int64_t, void* user) {
        Transfer* t = of(user);
        t->meter_.add_chunk(chunk);
        t->h_.progress(t->meter_);
        return t->alive() ? 1 : 0;
    };
    params_.confirm = [](FSDriver* target, const std::string& tp, const FSEntry& te, FSDriver* source,
                         const std::string& sp, const FSEntry& se, void* user) {
        return of(user)->settle(target, tp, te, source, sp, se);
    };
    params_.file_begin = [](const std::string& sp, const std::string& tp, int64_t size, void* user) {
        Transfer* t = of(user);
        ++t->files_started_;
        // The chunk is capped by the allocated capacity, so a buffer sized for a small selection
        // is never overrun.
        t->params_.buffer_size = std::min(chunk_size(size, t->rec_.buffer_size, t->ftp_), t->buffer_cap_);
        t->meter_.begin_file(size);
        t->h_.file_begin(t->shown(t->src_, sp), t->shown(t->dst_, tp), size);
    };
    params_.copied_target = [](FSDriver*, const std::string&, void* user) {
        ++of(user)->result_.files_done;
        return 1;
    };
    // errno is read as the layer left it. 0 means nothing to report: a skip, or a removal failure
    // that remove_moved_file already asked about. The rest of the file is counted as done before
    // anything else is decided.
    params_.failure = [](FSDriver* source, const std::string& path, FSCopyParams* params) {
        Transfer* t = of(params->user);
        int error = errno;
        if (error == 0) return t->alive() ? 1 : 0; // skipped, or the move's delete was refused
        t->meter_.end_file_short();
        // A cancel stops without asking and without counting a failure.
        if (error == ECANCELED || !t->alive()) {
            t->running_ = false;
            return 0;
        }
        ++t->result_.files_failed;
        return t->ask_failure(t->shown(source, path), error) ? 1 : 0;
    };
    params_.cancel = [](void* user) { return of(user)->alive() ? 0 : 1; };
    if (h_.wants_text()) params_.text = [](const std::string& line, void* user) { of(user)->h_.text(line); };
    if (move) {
        params_.copied_source = [](FSDriver* source, const std::string& path, void* user) {
            Transfer* t = of(user);
            // The source waits in pending_removals until commit_moved_sources has saved the image.
            if (!t->commit_first_) return t->remove_moved_file(source, path);
            t->result_.pending_removals.push_back(path);
            return 1;
        };
        params_.folder_done_source = [](FSDriver* source, const std::string& path, void* user) {
            // A folder that still holds skipped or failed entries stays where it is.
            if (of(user)->commit_first_) of(user)->result_.pending_removals.push_back(path);
            else
                driver_remove(source, path);
            return 1;
        };
    }
}

int Transfer::settle(FSDriver* target, const std::string& tp, const FSEntry& te, FSDriver* source,
                     const std::string& sp, const FSEntry& se) {
    // Returns 1 to overwrite, 0 to skip, or -1 to cancel, as the layer's confirm expects. The
    // meter is paused around the question so the wait stays out of the rate.
    OverwritePolicy::Decision d = policy_.decide(te.mtime, se.mtime);
    if (d == OverwritePolicy::Decision::Ask) {
        OverwriteQuestion q{shown(source, sp), shown(target, tp), se, te};
        meter_.pause();
        Answer a = h_.ask_overwrite(q);
        meter_.resume();
        d = policy_.answer(a, te.mtime, se.mtime);
    }
    switch (d) {
    case OverwritePolicy::Decision::Overwrite:
        return 1;
    case OverwritePolicy::Decision::Skip:
        ++result_.files_skipped;
        // A skipped folder adds no bytes here.
        meter_.skip_file(se.is_directory() ? 0 : se.size);
        h_.progress(meter_);
        return 0;
    // policy_.answer never returns Ask, so this is the Cancel case.
    default:
        running_ = false;
        return -1;
    }
}

bool Transfer::ask_failure(const std::string& source_shown, int error) {
    meter_.pause();
    bool go_on = h_.continue_after_failure(source_shown, error);
    meter_.resume();
    if (!go_on) running_ = false;
    // Even when the user chose to go on, a cancel that arrived meanwhile still stops the transfer.
    return go_on && alive();
}

int Transfer::remove_moved_file(FSDriver* d, const std::string& path) {
    // The first attempt is plain. A read-only file is made writable and tried once more. Only then
    // is the user asked.
    if (driver_remove(d, path) == 0) return 1;
    FSEntry e;
    if (driver_stat(d, path, &e) == 0 && e.is_read_only()) {
        make_writable(d, path, e);
        if (driver_remove(d, path) == 0) return 1;
    }
    int error = errno;
    meter_.pause();
    bool go_on = h_.continue_after_delete_failure(shown(d, path), error, more_files());
    meter_.resume();
    if (!go_on) running_ = false;
    errno = 0; // told already: the failure callback only decides whether the walk goes on
    return 0;
}

TransferResult Transfer::rename_single() {
    // Needs exactly one name, a target name, one root and a driver that can rename; anything else
    // fails with EINVAL.
    if (rec_.names.size() != 1 || rec_.target_name.empty() || !same_root(src_, dst_) ||
        !driver_has(src_, FSSlot::kRename)) {
        errno = EINVAL;
        result_.end = TransferEnd::Failed;
        return result_;
    }
    std::string from = join_path(rec_.source.folder(), rec_.names.front(), '/');
    std::string to = target_base(rec_);
    if (driver_rename(src_, from, to) != 0) {
        result_.end = TransferEnd::Failed;
        return result_;
    }
    ++result_.files_done;
    result_.focus_name = last_component(to);
    return result_;
}

TransferResult Transfer::rename_by_mask() {
    // Names the mask leaves unchanged are passed over without counting. The first failing rename
    // ends the run as Failed, and entries renamed before it keep their new names.
    if (!driver_has(src_, FSSlot::kRename)) {
        errno = ENOTSUP;
        result_.end = TransferEnd::Failed;
        return result_;
    }
    for (const std::string& name : rec_.names) {
        std::string renamed = apply_rename_mask(name, rec_.target_name);
        if (renamed == name) continue;
        std::string from = join_path(rec_.source.folder(), name, '/');
        std::string to = join_path(rec_.source.folder(), renamed, '/');
        h_.file_begin(shown(src_, from), shown(src_, to), 0);
        if (driver_rename(src_, from, to) != 0) {
            result_.end = TransferEnd::Failed;
            return result_;
        }
        ++result_.files_done;
        result_.focus_name = renamed;
    }
    return result_;
}

// An entry that was not listed (a move that turned out not to be a rename): listed now, its size
// joins the total, then copied like the others.
Step Transfer::copy_unlisted(const std::string& name, const std::string& sp, const std::string& tp) {
    // A folder adds no file to the count, but its files do, so more_files and the gauges stay
    // right.
    FSTreeList one;
    if (list_selection(src_, rec_.source.folder(), {name}, true, &one) != 0) {
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), errno) ? Step::Next : Step::Stop;
    }
    for (const FSTreeNode& node : one) {
        if (node.entry.is_directory()) continue;
        ++rec_.totals.files;
        meter_.add_total(node.entry.size);
    }
    return copy_listed(sp, tp, one, 0);
}

Step Transfer::copy_listed(const std::string& sp, const std::string& tp, const FSTreeList& list, int index) {
    if (staged_) return copy_staged(sp, tp, list, index);
    // copy_node answers 0 on success; running_ is checked as well, since a callback may have
    // cleared it during the copy.
    return copy_node(dst_, tp, src_, sp, list, index, &params_) == 0 && running_ ? Step::Next : Step::Stop;
}

bool Transfer::open_stage() {
    // The scratch base is the source root's temp_dir when set, else TMPDIR when non-empty, else
    // /tmp. mkdtemp rewrites the X's in place, hence the writable folder.data().
    const char* tmp = std::getenv("TMPDIR");
    std::string base = !src_->root || src_->root->temp_dir.empty() ? std::string(tmp && *tmp ? tmp : "/tmp")
                                                                    : src_->root->temp_dir;
    std::string folder = join_path(base, "stage-XXXXXX", '/');
    if (!mkdtemp(folder.data())) return false;
    stage_dir_ = folder;
    stage_ = kHostClass.mount_path(src_->root, nullptr, folder, kOpenProbe, {});
    return stage_ != nullptr;
}

void Transfer::close_stage() {
    // Also runs from the destructor: the scratch driver is released before its folder is deleted,
    // and deletion errors are ignored.
    driver_release(&stage_);
    if (!stage_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(stage_dir_, ec);
    }
}

// Into an archive written as a stream a member, once begun, cannot be taken back. So each file
// is first copied whole to a scratch file on the local disk, where a read error or a cancel costs
// nothing, and only a complete copy goes into the archive, without a cancel point inside it (a
// cancel takes effect after that member).
Step Transfer::stage_file(const std::string& sp, const std::string& tp, const FSEntry& e) {
    // A link to a folder cannot go through a scratch file and is reported as ENOTSUP.
    if (e.is_symlink() && e.link_to_folder) {
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), ENOTSUP) ? Step::Next : Step::Stop;
    }
    ++files_started_;
    int64_t size = e.is_symlink() ? 0 : e.size;
    params_.buffer_size = std::min(chunk_size(size, rec_.buffer_size, ftp_), buffer_cap_);
    meter_.begin_file(size);
    h_.file_begin(shown(src_, sp), shown(dst_, tp), size);

    // A serial number keeps every scratch name in the folder distinct.
    std::string scratch = std::to_string(++stage_serial_);
    // The pull keeps the progress, confirm and cancel wiring but clears the per-file callbacks, so
    // counting, results and failure handling stay in this method.
    FSCopyParams pull = params_;
    pull.file_begin = nullptr;
    pull.copied_target = nullptr;
    pull.copied_source = nullptr;
    pull.failure = nullptr;
    int pulled = copy_file(stage_, src_, scratch, sp, e.is_symlink() ? nullptr : &e, &pull);
    // Saved at once, because the push and the removal below can change errno.
    int error = errno;
    if (pulled == 1) {
        FSCopyParams push;
        push.user = this;
        push.buffer = params_.buffer;
        push.buffer_size = params_.buffer_size;
        // No cancel callback and a progress that always answers 1, so a member, once begun, is
        // completed; alive still latches a cancel for the next step.
        push.progress = [](int64_t, int64_t, int64_t, void* user) {
            of(user)->alive(); // the events still flow; the cancel waits for the member's end
            return 1;
        };
        if (copy_file(dst_, stage_, tp, scratch, nullptr, &push) != 1) {
            // A failed push may leave errno at 0; EIO keeps a cause to report.
            error = errno ? errno : EIO;
            pulled = 0;
        }
    }
    // The scratch file is removed whether the copy worked or not.
    driver_remove(stage_, scratch);
    if (pulled != 1) {
        meter_.end_file_short();
        if (error == ECANCELED || !alive()) {
            running_ = false;
            return Step::Stop;
        }
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), error) ? Step::Next : Step::Stop;
    }
    ++result_.files_done;
    // A move's source is only queued: the archive is whole only when its maker finishes it.
    if (run_kind(rec_.kind) == OperationKind::Move) result_.pending_removals.push_back(sp);
    return alive() ? Step::Next : Step::Stop;
}

Step Transfer::copy_staged(const std::string& sp, const std::string& tp, const FSTreeList& list, int index) {
    const FSTreeNode& node = list[static_cast<size_t>(index)];
    if (!node.entry.is_directory()) return stage_file(sp, tp, node.entry);
    // A missing time becomes kTimeAllOnes. EEXIST is accepted, so content merges into an existing
    // folder. When the folder cannot be made and the user goes on, its children are passed over.
    if (driver_make_dir(dst_, tp, node.entry.mtime > 0 ? node.entry.mtime : kTimeAllOnes) != 0 &&
        errno != EEXIST) {
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), errno) ? Step::Next : Step::Stop;
    }
    // Children are walked through first_child and next_sibling, and the folder is queued after
    // them, so each folder comes after its content.
    for (int i = node.first_child; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
        const std::string& name = list[static_cast<size_t>(i)].entry.name;
        if (copy_staged(join_path(sp, name, '/'), join_path(tp, name, '/'), list, i) == Step::Stop)
            return Step::Stop;
    }
    if (run_kind(rec_.kind) == OperationKind::Move) result_.pending_removals.push_back(sp);
    return Step::Next;
}

// A move inside one driver and root. An existing target file is confirmed and set aside before
// the rename (the layer's rename never replaces), and put back when the rename fails.
Step Transfer::move_by_rename(const std::string& sp, const std::string& tp) {
    FSEntry se;
    if (driver_stat(src_, sp, &se) != 0) {
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), errno) ? Step::Next : Step::Stop;
    }
    ++files_started_;
    h_.file_begin(shown(src_, sp), shown(dst_, tp), se.is_directory() ? 0 : se.size);
    std::string name = last_component(sp);
    FSEntry te;
    std::string aside;
    bool same_entry = false;
    if (driver_stat(dst_, tp, &te) == 0) {
        // Inodes are compared only when both entries have a Unix layout and a non-zero inode, on
        // the same device.
        same_entry = se.unix_layout && te.unix_layout && se.inode != 0 && se.inode == te.inode &&
                     se.device == te.device;
        if (same_entry) {
            // The same entry under another case of its name (a volume that ignores case).
        } else if (te.opens_as_folder() && !te.is_symlink()) {
            // A folder onto an existing folder is merged by copying, and the move's callbacks
            // remove the sources.
            if (se.is_directory()) return copy_unlisted(name, sp, tp); // merged by copying
            errno = EISDIR;
            ++result_.files_failed;
            return ask_failure(shown(src_, sp), errno) ? Step::Next : Step::Stop;
        } else {
            int answer = settle(dst_, tp, te, src_, sp, se);
            // -1 stops the run; 0 is a skip that settle has already counted.
            if (answer < 0) return Step::Stop;
            if (answer == 0) return alive() ? Step::Next : Step::Stop;
            make_writable(dst_, tp, te);
            // Tries tp.~tp0 up to tp.~tp999 and takes the first name that does not exist and to
            // which the rename succeeds.
            for (int i = 0; aside.empty() && i < 1000; ++i) {
                std::string candidate = tp + ".~tp" + std::to_string(i);
                if (driver_stat(dst_, candidate, nullptr) != 0 && driver_rename(dst_, tp, candidate) == 0)
                    aside = candidate;
            }
            if (aside.empty()) {
                ++result_.files_failed;
                // When every candidate fails, errno may be 0; EEXIST keeps a cause.
                return ask_failure(shown(src_, sp), errno ? errno : EEXIST) ? Step::Next : Step::Stop;
            }
        }
    }
    int rc = driver_rename(src_, sp, tp);
    if (rc != 0 && same_entry) {
        // Through a temporary name, since the volume sees both names as one.
        std::string temp = sp + ".~tpcase";
        // When the second step fails, the entry goes back to its old name.
        rc = driver_rename(src_, sp, temp);
        if (rc == 0 && (rc = driver_rename(src_, temp, tp)) != 0) driver_rename(src_, temp, sp);
    }
    if (rc != 0) {
        int error = errno;
        // The aside file is put back before anything else. EXDEV means another device, so the
        // entry is listed now and copied instead.
        if (!aside.empty()) driver_rename(dst_, aside, tp);
        if (error == EXDEV) return copy_unlisted(name, sp, tp);
        ++result_.files_failed;
        return ask_failure(shown(src_, sp), error) ? Step::Next : Step::Stop;
    }
    // The old target is dropped only once the rename succeeded.
    if (!aside.empty()) driver_remove(dst_, aside);
    ++result_.files_done;
    return alive() ? Step::Next : Step::Stop;
}

TransferResult Transfer::run() {
    OperationKind kind = run_kind(rec_.kind);
    src_ = rec_.source.driver();
    dst_ = rec_.target.driver();
    if (!src_ || !dst_ || rec_.names.empty()) {
        errno = EINVAL;
        result_.end = TransferEnd::Failed;
        return result_;
    }
    bool mask = kind == OperationKind::Move && !rec_.literal_name && is_rename_mask(rec_.target_name);
    bool in_place = kind == OperationKind::Rename || mask;
    // The read-only check covers the driver that is written to: the source for in-place renames,
    // else the target.
    if (read_only_driver(in_place ? src_ : dst_)) {
        result_.end = TransferEnd::ReadOnlyTarget;
        return result_;
    }
    if (kind == OperationKind::Rename) return rename_single();
    if (mask) return rename_by_mask();
    if (kind != OperationKind::Copy && kind != OperationKind::Move) {
        errno = EINVAL;
        result_.end = TransferEnd::Failed;
        return result_;
    }

    bool move = kind == OperationKind::Move;
    // Renames need no counting, so the meter starts with a total of 0 and the gauge shows 100.
    bool renames = move && move_is_rename(rec_);
    if (!renames && !rec_.listed && count_selection(&rec_) != 0) {
        result_.end = TransferEnd::Failed;
        return result_;
    }
    ftp_ = class_id_of(src_->cls) == kClassFtp || class_id_of(dst_->cls) == kClassFtp;
    // Only a real copying move into a CP/M image defers its removals until the image is saved.
    commit_first_ = move && !renames && class_id_of(dst_->cls) == kClassDsk;
    set_up_params(move);
    // Staging needs both capabilities; either one alone copies directly.
    staged_ = (dst_->cls->capabilities & (kCapContainer | kCapStreamWriter)) == (kCapContainer | kCapStreamWriter);
    if (staged_ && !open_stage()) {
        result_.end = TransferEnd::Failed;
        return result_;
    }
    meter_.start(renames ? 0 : rec_.totals.bytes);

    // Into the target folder, or under the target name. Several entries, or a typed name that
    // ends in a separator, go into a folder of that name, made when it is missing.
    std::string base = target_base(rec_);
    FSEntry be;
    bool base_exists = driver_stat(dst_, base, &be) == 0;
    // An existing folder target takes the entries inside it; otherwise a single entry takes the
    // base as its new name.
    bool into = base_exists && be.opens_as_folder();
    if (!base_exists && (rec_.names.size() > 1 || rec_.target_as_folder)) {
        if (driver_make_dir(dst_, base, kTimeAllOnes) != 0) {
            result_.end = TransferEnd::Failed;
            return result_;
        }
        into = true;
    } else if (base_exists && !into && rec_.names.size() > 1) {
        errno = ENOTDIR;
        result_.end = TransferEnd::Failed;
        return result_;
    }

    std::string last_target;
    if (renames) {
        for (const std::string& name : rec_.names) {
            if (!alive()) break;
            std::string sp = join_path(rec_.source.folder(), name, '/');
            last_target = into ? join_path(base, name, '/') : base;
            if (move_by_rename(sp, last_target) == Step::Stop) break;
        }
    } else {
        // The top-level entries run from index 0 along next_sibling; an empty list runs no step.
        for (int i = rec_.list.empty() ? -1 : 0; i >= 0; i = rec_.list[static_cast<size_t>(i)].next_sibling) {
            if (!alive()) break;
            const std::string& name = rec_.list[static_cast<size_t>(i)].entry.name;
            std::string sp = join_path(rec_.source.folder(), name, '/');
            last_target = into ? join_path(base, name, '/') : base;
            if (copy_listed(sp, last_target, rec_.list, i) == Step::Stop) break;
        }
    }
    // Set before the commit, which may still change it to Failed or Stopped.
    result_.end = running_ ? TransferEnd::Completed : TransferEnd::Stopped;
    if (commit_first_) commit_moved_sources();
    // Only a move on one root focuses, and only on the last target's name.
    if (move && same_root(src_, dst_) && !last_target.empty()) result_.focus_name = last_component(last_target);
    return result_;
}

// The files moved so far are written into the image on disk now; only then do their sources go.
// When the image cannot be written, the sources stay and the transfer fails with that cause.
void Transfer::commit_moved_sources() {
    // With nothing queued, the image is not saved here.
    if (result_.pending_removals.empty()) return;
    if (dsk_save(dst_) != 0) {
        const int error = errno;
        // The queue is dropped so that no source goes; errno is set again to the save's cause.
        result_.pending_removals.clear();
        result_.end = TransferEnd::Failed;
        errno = error;
        return;
    }
    // false means the user stopped at a delete failure.
    if (!remove_moved_sources(rec_, result_, h_)) result_.end = TransferEnd::Stopped;
    result_.pending_removals.clear();
}

} // namespace

TransferResult run_transfer(OperationRecord& record, TransferHandler& handler) {
    // The Transfer lives only for this call; its destructor removes any scratch folder.
    Transfer t(record, handler);
    return t.run();
}

bool remove_moved_sources(OperationRecord& record, const TransferResult& result, TransferHandler& handler) {
    FSDriver* d = record.source.driver();
    if (!d) return true;
    const auto& paths = result.pending_removals;
    for (size_t i = 0; i < paths.size(); ++i) {
        FSEntry e;
        // Paths that no longer stat are passed over without asking.
        if (driver_stat(d, paths[i], &e) != 0) continue;
        if (e.is_directory()) {
            // Its result is ignored, as in the folder_done_source callback.
            driver_remove(d, paths[i]); // stays when it still holds entries that were not moved
            continue;
        }
        if (driver_remove(d, paths[i]) == 0) continue;
        make_writable(d, paths[i], e);
        if (driver_remove(d, paths[i]) == 0) continue;
        // more is true while paths remain after this one.
        if (!handler.continue_after_delete_failure(full_path(d, paths[i], '/'), errno, i + 1 < paths.size()))
            return false;
    }
    return true;
}

} // namespace tp::ops
