// Listed trees: listing, copying, walking, removing and counting.
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "fs/copy_internal.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// Folders on the way down, by device and inode (unix layout only), so that a folder that shows
// up again below itself (a bind mount) is not entered a second time. Links are never entered.
using Ancestors = std::set<std::pair<uint64_t, uint64_t>>;

bool identified(const FSEntry& e) {
    return e.unix_layout && e.inode != 0;
}

std::string bare(const std::string& name) {
    std::string n = name;
    while (n.size() > 1 && n.back() == '/')
        n.pop_back();
    size_t slash = n.find_last_of('/');
    return slash == std::string::npos || slash + 1 == n.size() ? n : n.substr(slash + 1);
}

int list_children(FSDriver* d, const std::string& folder, int32_t parent, FSTreeList* out, Ancestors* seen);

// Appends entries as one sibling chain under `parent` (-1: the top level), then lists the folders
// among them. Answers 0 or -1.
int append_chain(FSDriver* d, const std::string& folder, std::vector<FSEntry>&& entries, int32_t parent,
                 bool recurse, FSTreeList* out, Ancestors* seen) {
    int32_t first = static_cast<int32_t>(out->size());
    for (size_t i = 0; i < entries.size(); ++i) {
        FSTreeNode node;
        node.entry = std::move(entries[i]);
        node.entry.name = bare(node.entry.name);
        node.parent = parent;
        node.next_sibling = i + 1 < entries.size() ? first + static_cast<int32_t>(i) + 1 : -1;
        out->push_back(std::move(node));
    }
    if (parent >= 0 && !entries.empty()) (*out)[static_cast<size_t>(parent)].first_child = first;
    if (!recurse) return 0;
    for (int32_t i = first; i >= 0 && !entries.empty(); i = (*out)[static_cast<size_t>(i)].next_sibling) {
        // Listing children grows `out`: nothing may point into it across the call.
        const FSEntry& e = (*out)[static_cast<size_t>(i)].entry;
        if (!e.is_directory()) continue;
        std::pair<uint64_t, uint64_t> id{e.device, e.inode};
        bool known = identified(e);
        if (known && !seen->insert(id).second) continue;
        int rc = list_children(d, join_path(folder, e.name, '/'), i, out, seen);
        if (known) seen->erase(id);
        if (rc != 0) return -1;
    }
    return 0;
}

int list_children(FSDriver* d, const std::string& folder, int32_t parent, FSTreeList* out, Ancestors* seen) {
    FSDir* dir = d->cls->open_dir(d, folder);
    if (!dir) return -1;
    std::vector<FSEntry> entries;
    FSEntry e;
    while (dir->ops->next(dir, &e) == 0)
        entries.push_back(std::move(e));
    dir_close(&dir);
    return append_chain(d, folder, std::move(entries), parent, true, out, seen);
}

void note_self(FSDriver* d, const std::string& path, Ancestors* seen) {
    FSEntry self;
    if (d->cls->stat(d, path, &self) == 0 && identified(self)) seen->insert({self.device, self.inode});
}

void emit(FSCopyParams* params, const std::string& line) {
    if (params->text) params->text(line, params->user);
}

// A failure of one entry: the failure callback decides whether the walk goes on (non-zero).
bool carry_on_after_failure(FSDriver* source, const std::string& source_path, FSCopyParams* params) {
    return copy_report_failure(source, source_path, errno, params) != 0;
}

enum class Step { Next, Stop };

// The target exists: ask (unless "always" was answered), make a read-only target writable.
// Answers Next with *skip set when the entry is to be passed over.
Step settle_existing(FSDriver* target, const std::string& tp, const FSEntry& te, FSDriver* source,
                     const std::string& sp, const FSEntry& se, FSCopyParams* params, bool* skip) {
    *skip = false;
    if (!params->always && params->confirm) {
        int answer = params->confirm(target, tp, te, source, sp, se, params->user);
        if (answer < 0) {
            errno = ECANCELED;
            return Step::Stop;
        }
        if (answer == 0) {
            *skip = true;
            return Step::Next;
        }
        if (answer == 2) params->always = true;
    }
    if (te.is_read_only() && !te.is_symlink() && target->cls->set_attr)
        target->cls->set_attr(target, tp, te.unix_layout ? ((te.mode & 07777) | kModeOwnerWrite) : 0);
    return Step::Next;
}

// A link copied as a link: its text as stored, never followed on either side.
CopyOutcome copy_link(FSDriver* target, const std::string& tp, FSDriver* source, const std::string& sp,
                      const FSEntry& e, FSCopyParams* params) {
    const bool both_host = is_host(target) && is_host(source);
    std::string text;
    HostStamp stamp;
    bool ok = read_link(source, sp, &text) == 0 && make_link(target, tp, text, both_host ? nullptr : &e) == 0;
    if (ok && both_host)
        ok = host_get_stamp(source, sp, &stamp) == 0 && host_set_stamp(target, tp, stamp, false) == 0;
    if (!ok) return CopyOutcome::Failed;
    errno = 0;
    if (params->copied_target && params->copied_target(target, tp, params->user) == 0)
        return CopyOutcome::Declined;
    if (params->copied_source && params->copied_source(source, sp, params->user) == 0)
        return CopyOutcome::Declined;
    return CopyOutcome::Copied;
}

Step copy_folder(FSDriver* target, const std::string& tp, FSDriver* source, const std::string& sp,
                 const FSTreeList& list, const FSTreeNode& node, FSCopyParams* params) {
    const FSEntry& e = node.entry;
    bool both_host = is_host(target) && is_host(source);
    int64_t time = both_host || e.mtime <= 0 ? kTimeAllOnes : e.mtime;
    if (target->cls->make_dir(target, tp, time) != 0) {
        int saved = errno;
        FSEntry te;
        const bool there = saved == EEXIST && target->cls->stat(target, tp, &te) == 0;
        // A link in the target that this copy did not make is never entered: what would go below
        // it would land wherever it points. The folder is refused (ELOOP, as the system answers
        // a path it may not follow) and nothing of it is copied.
        if (there && te.is_symlink()) saved = ELOOP;
        if (!there || !te.is_directory()) {
            errno = saved;
            return carry_on_after_failure(source, sp, params) ? Step::Next : Step::Stop;
        }
    }
    // Taken before the content moves: a move empties the source folder and so changes its times.
    HostStamp stamp;
    bool stamped = both_host && host_get_stamp(source, sp, &stamp) == 0;
    if (node.first_child >= 0) {
        ++params->depth;
        int rc = copy_tree(target, tp, source, sp, list, params, node.first_child);
        --params->depth;
        if (rc != 0) return Step::Stop;
    }
    if (stamped) {
        host_set_stamp(target, tp, stamp, true);
    } else if (is_host(target) && e.mtime > 0) {
        target->cls->set_time(target, tp, e.mtime);
    }
    if (!params->folder_done_target || params->folder_done_target(target, tp, params->user) != 0) {
        if (params->folder_done_source) params->folder_done_source(source, sp, params->user);
    }
    return Step::Next;
}

bool is_special(const FSEntry& e) {
    uint32_t type = e.mode & kModeTypeMask;
    return e.unix_layout && type != kModeDirectory && type != kModeRegular && type != kModeSymlink;
}

Step copy_entry(FSDriver* target, const std::string& tp, FSDriver* source, const std::string& sp,
                const FSTreeList& list, const FSTreeNode& node, FSCopyParams* params) {
    const FSEntry& e = node.entry;
    if (e.is_directory()) {
        return params->recurse ? copy_folder(target, tp, source, sp, list, node, params) : Step::Next;
    }
    const bool as_link = e.is_symlink() && holds_links(target);
    // Reading a pipe or a device would block or never end. A link goes where links are held;
    // elsewhere a link on the local disk becomes the file it names, but a link to a folder has
    // nothing such a target could hold without following it, and a link inside an archive
    // cannot be followed at all.
    if (is_special(e) || (e.is_symlink() && !as_link && (e.link_to_folder || !is_host(source)))) {
        errno = ENOTSUP;
        return carry_on_after_failure(source, sp, params) ? Step::Next : Step::Stop;
    }
    ++params->counter;
    if (params->text)
        emit(params, std::to_string(params->counter) + ": " + full_path(target, tp, '/') + "...");
    FSEntry te;
    if (target->cls->stat(target, tp, &te) == 0) {
        if (te.is_directory()) {
            errno = EISDIR;
            emit(params, "failed\n");
            return carry_on_after_failure(source, sp, params) ? Step::Next : Step::Stop;
        }
        bool skip;
        if (settle_existing(target, tp, te, source, sp, e, params, &skip) == Step::Stop) return Step::Stop;
        if (skip) {
            emit(params, "\n");
            return Step::Next;
        }
    }
    // A link copied as a file: its own record (the link's size) does not describe that content.
    CopyOutcome outcome = as_link ? copy_link(target, tp, source, sp, e, params)
                                  : copy_file_outcome(target, source, tp, sp, e.is_symlink() ? nullptr : &e, params);
    emit(params, outcome == CopyOutcome::Failed ? "failed\n" : "\n");
    if (outcome == CopyOutcome::Copied) return Step::Next;
    return copy_answer(outcome, source, sp, params) != 0 ? Step::Next : Step::Stop;
}

void announce(FSDriver* source, const std::string& source_path, FSCopyParams* params) {
    emit(params, std::string("File ") + source->cls->name + ":" + full_path(source, source_path, '/') + "\n");
}

bool cancelled(FSCopyParams* params) {
    if (!params->cancel || params->cancel(params->user) == 0) return false;
    errno = ECANCELED;
    return true;
}

int walk_chain(FSDriver* d, const std::string& path, const FSTreeList& list, FSWalkParams* params,
               int start) {
    for (int i = start; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
        const FSTreeNode& node = list[static_cast<size_t>(i)];
        std::string p = join_path(path, node.entry.name, '/');
        if (node.entry.is_directory()) {
            if (params->folder_before && params->folder_before(d, p, node.entry, params->user) != 0)
                return -1;
            if (node.first_child >= 0 && walk_chain(d, p, list, params, node.first_child) != 0) return -1;
            if (params->folder_after && params->folder_after(d, p, node.entry, params->user) != 0) return -1;
        } else if (params->file && params->file(d, p, node.entry, params->user) != 0) {
            return -1;
        }
    }
    return 0;
}

struct RemoveState {
    int first_error = 0;
};

int remove_one(FSDriver* d, const std::string& path, const FSEntry&, void* user) {
    auto* st = static_cast<RemoveState*>(user);
    if (d->cls->remove(d, path) != 0 && st->first_error == 0) st->first_error = errno ? errno : EIO;
    return 0; // keep going: as much as can go goes
}

// Counts below `folder`. Answers 0, or -1 when the count stopped (errno set); a folder passed
// over with past_failures leaves its errno in *first_failure.
int count_folder(FSDriver* d, const std::string& folder, bool recurse, FSCount* out, Ancestors* seen,
                 const FSCountControl& control, int* first_failure) {
    FSDir* dir = d->cls->open_dir(d, folder);
    if (!dir) {
        if (!control.past_failures) return -1;
        if (*first_failure == 0) *first_failure = errno ? errno : EIO;
        return 0;
    }
    auto stopped = [&control] { return control.stop && control.stop->load(std::memory_order_relaxed); };
    std::vector<FSEntry> folders;
    FSEntry e;
    while (dir->ops->next(dir, &e) == 0) {
        if (stopped()) {
            dir_close(&dir);
            errno = ECANCELED;
            return -1;
        }
        if (e.is_directory()) {
            ++out->folders;
            if (recurse) folders.push_back(e);
        } else {
            ++out->files;
            out->bytes += e.size;
        }
    }
    dir_close(&dir);
    for (const FSEntry& f : folders) {
        if (stopped()) {
            errno = ECANCELED;
            return -1;
        }
        std::pair<uint64_t, uint64_t> id{f.device, f.inode};
        if (identified(f) && !seen->insert(id).second) continue;
        int rc = count_folder(d, join_path(folder, bare(f.name), '/'), true, out, seen, control, first_failure);
        if (identified(f)) seen->erase(id);
        if (rc != 0) return -1;
    }
    return 0;
}

// What follow_links keeps while it rebuilds a list.
struct Following {
    FSDriver* d;
    void (*skipped)(const std::string& path, int error, void* user);
    void* user;
    Ancestors folders; // the folders on the way down, as they are (links resolved)
    FSTreeList out;
};

// Appends the chain of `list` from `first` (entries of `folder` in the driver, `rel` below the
// first folder) to the new list under `parent`, links followed.
int follow_chain(Following& f, const FSTreeList& list, int32_t first, int32_t parent, const std::string& folder,
                 const std::string& rel) {
    int32_t last = -1;
    for (int32_t i = first; i >= 0 && static_cast<size_t>(i) < list.size();
         i = list[static_cast<size_t>(i)].next_sibling) {
        const FSTreeNode& node = list[static_cast<size_t>(i)];
        const std::string path = join_path(folder, node.entry.name, '/');
        const std::string shown = join_path(rel, node.entry.name, '/');
        FSEntry e = node.entry;
        const FSTreeList* below = &list;
        int32_t below_first = node.first_child;
        FSTreeList listed;
        if (e.is_symlink()) {
            FSEntry to;
            int err = 0;
            if (!is_host(f.d))
                err = ENOTSUP;
            else if (host_stat_followed(f.d, path, &to) != 0)
                err = errno;
            else if (to.is_directory() && f.folders.count({to.device, to.inode}) != 0)
                err = ELOOP;
            if (err != 0) {
                if (f.skipped) f.skipped(shown, err, f.user);
                continue;
            }
            to.name = e.name;
            e = std::move(to);
            if (e.is_directory()) {
                if (list_tree(f.d, path, &listed) != 0) return -1;
                below = &listed;
                below_first = listed.empty() ? -1 : 0;
            }
        }
        const auto at = static_cast<int32_t>(f.out.size());
        FSTreeNode copy;
        copy.entry = std::move(e);
        copy.hash = node.hash;
        copy.parent = parent;
        f.out.push_back(std::move(copy));
        if (last >= 0)
            f.out[static_cast<size_t>(last)].next_sibling = at;
        else if (parent >= 0)
            f.out[static_cast<size_t>(parent)].first_child = at;
        last = at;
        const FSEntry& added = f.out[static_cast<size_t>(at)].entry;
        if (!added.is_directory()) continue;
        const std::pair<uint64_t, uint64_t> id{added.device, added.inode};
        const bool known = identified(added) && f.folders.insert(id).second;
        const int rc = follow_chain(f, *below, below_first, at, path, shown);
        if (known) f.folders.erase(id);
        if (rc != 0) return -1;
    }
    return 0;
}

} // namespace

int follow_links(FSDriver* d, const std::string& path, FSTreeList* list,
                 void (*skipped)(const std::string& path, int error, void* user), void* user) {
    if (std::none_of(list->begin(), list->end(), [](const FSTreeNode& n) { return n.entry.is_symlink(); }))
        return 0;
    Following f{d, skipped, user, {}, {}};
    FSEntry self;
    if (is_host(d) && host_stat_followed(d, path, &self) == 0) f.folders.insert({self.device, self.inode});
    if (follow_chain(f, *list, list->empty() ? -1 : 0, -1, path, "") != 0) return -1;
    *list = std::move(f.out);
    return 0;
}

int list_tree(FSDriver* d, const std::string& path, FSTreeList* out) {
    out->clear();
    Ancestors seen;
    note_self(d, path, &seen);
    return list_children(d, path, -1, out, &seen);
}

int list_selection(FSDriver* d, const std::string& folder, const std::vector<std::string>& names,
                   bool recurse, FSTreeList* out) {
    out->clear();
    std::vector<FSEntry> entries;
    for (const std::string& name : names) {
        FSEntry e;
        if (d->cls->stat(d, join_path(folder, name, '/'), &e) != 0) return -1;
        e.name = name; // the name as the caller knows it (a producer may answer a longer path)
        entries.push_back(std::move(e));
    }
    Ancestors seen;
    note_self(d, folder, &seen);
    return append_chain(d, folder, std::move(entries), -1, recurse, out, &seen);
}

int copy_tree(FSDriver* target, const std::string& target_path, FSDriver* source,
              const std::string& source_path, const FSTreeList& list, FSCopyParams* params, int start) {
    FSCopyParams none;
    if (!params) params = &none;
    if (params->depth == 0) announce(source, source_path, params);
    for (int i = start; i >= 0 && static_cast<size_t>(i) < list.size();
         i = list[static_cast<size_t>(i)].next_sibling) {
        const FSTreeNode& node = list[static_cast<size_t>(i)];
        std::string sp = join_path(source_path, node.entry.name, '/'),
                    tp = join_path(target_path, node.entry.name, '/');
        if (copy_entry(target, tp, source, sp, list, node, params) == Step::Stop || cancelled(params))
            return -1;
    }
    return 0;
}

int copy_node(FSDriver* target, const std::string& target_path, FSDriver* source,
              const std::string& source_path, const FSTreeList& list, int index, FSCopyParams* params) {
    FSCopyParams none;
    if (!params) params = &none;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        errno = EINVAL;
        return -1;
    }
    if (params->depth == 0) announce(source, source_path, params);
    const FSTreeNode& node = list[static_cast<size_t>(index)];
    if (copy_entry(target, target_path, source, source_path, list, node, params) == Step::Stop ||
        cancelled(params))
        return -1;
    return 0;
}

int walk_tree(FSDriver* d, const std::string& path, const FSTreeList& list, FSWalkParams* params, int start) {
    if (list.empty()) return 0;
    return walk_chain(d, path, list, params, start);
}

int remove_tree(FSDriver* d, const std::string& path, const FSTreeList& list) {
    RemoveState st;
    FSWalkParams walk;
    walk.user = &st;
    walk.file = remove_one;
    walk.folder_after = remove_one;
    walk_tree(d, path, list, &walk);
    if (st.first_error == 0) return 0;
    errno = st.first_error;
    return -1;
}

int count_tree(FSDriver* d, const std::string& path, bool recurse, FSCount* out, const FSCountControl* control) {
    *out = FSCount{};
    Ancestors seen;
    note_self(d, path, &seen);
    const FSCountControl none;
    int first_failure = 0;
    if (count_folder(d, path, recurse, out, &seen, control ? *control : none, &first_failure) != 0) return -1;
    if (first_failure == 0) return 0;
    errno = first_failure;
    return -1;
}

} // namespace tp::fs
