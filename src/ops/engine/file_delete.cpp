/*
 * Deletes a listed selection depth first: run_delete builds a Deleter and gives walk_tree three
 * callbacks, so entering a folder pushes a count and each file, and each folder after its content,
 * goes through visit. visit asks the handler whether to go on, reports progress, confirms the
 * entry, clears a read-only mark and erases it with the chosen method. It tallies deleted, failed
 * and skipped entries in the result. Wipes go through wipe_file, which overwrites the file in
 * passes through the driver before removing it. The Deleter's yes-to-all and no-to-all answers and
 * its stack of counts last for one run.
 */
#include "ops/engine/file_delete.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::ops {

using namespace tp::fs;

DeleteMethod preselected_method(DeleteMethod remembered, bool local_disk) {
    // Example: a remembered Trash on a location that is not a local disk gives Quick; Wipe stays
    // Wipe on any disk.
    return remembered == DeleteMethod::Trash && !local_disk ? DeleteMethod::Quick : remembered;
}

namespace {

// Flushes a host file's data to its disk (a pass of a wipe must reach the disk before the next).
int sync_host_file(FSDriver* d, const std::string& path) {
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, and the descriptor is
    // opened only to fsync.
    int fd = open(host_local_path(d, path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    int rc = fsync(fd);
    // close may overwrite errno, so fsync's error is kept and restored for the caller.
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}

int wipe_pass(FSDriver* d, const std::string& path, unsigned char fill, bool random) {
    FSFile* f = driver_open_file(d, path, kOpenUpdate, nullptr);
    if (!f) return -1;
    int rc = fill_file(f, fill, random);
    int saved = errno;
    // The file is closed even when filling failed; a fill error wins over a close error, and a
    // close error alone still fails the pass.
    if (file_close(&f) != 0 && rc == 0) return -1;
    if (rc != 0) {
        errno = saved;
        return -1;
    }
    // Only host files are synced; on other drivers the pass ends with the close.
    return is_host(d) ? sync_host_file(d, path) : 0;
}

class Deleter {
  public:
    Deleter(FSDriver* d, DeleteMethod method, DeleteHandler& h, int64_t total)
        : d_(d), method_(method), h_(h), total_(total) {}

    // Records the skipped+failed total as a folder is entered, so visit can later tell whether
    // anything inside it was kept; the stack follows the folder_before and folder_after order of
    // the walk.
    void enter_folder() { kept_at_entry_.push_back(result.skipped + result.failed); }

    int visit(const std::string& path, const FSEntry& e) {
        if (!h_.running()) return stop();
        if (e.is_directory()) {
            // A folder that keeps entries the user passed over (or that failed) cannot go.
            int64_t kept_before = kept_at_entry_.empty() ? 0 : kept_at_entry_.back();
            if (!kept_at_entry_.empty()) kept_at_entry_.pop_back();
            if (result.skipped + result.failed > kept_before) {
                // done_ still advances so progress stays in step with the total.
                ++done_;
                ++result.skipped;
                return 0;
            }
        }
        h_.entry_begin(full_path(d_, path, '/'), done_, total_);
        ++done_;
        if (!confirmed(path, e)) {
            // A Cancel answer cleared completed, which ends the walk; a plain No or NoToAll only
            // skips this entry.
            if (!result.completed) return -1;
            ++result.skipped;
            return 0;
        }
        // On Unix layouts the permission bits keep their value with owner write added; elsewhere
        // the attributes become 0. Links are excluded.
        if (e.is_read_only() && !e.is_symlink() && driver_has(d_, FSSlot::kSetAttr))
            driver_set_attr(d_, path, e.unix_layout ? ((e.mode & 07777) | kModeOwnerWrite) : 0);
        if (erase(path, e) == 0) {
            ++result.deleted;
            return 0;
        }
        ++result.failed;
        // errno still holds the erase's error; the handler decides whether the walk goes on.
        if (h_.continue_after_error(full_path(d_, path, '/'), errno)) return 0;
        return stop();
    }

    DeleteResult result;

  private:
    // Marks the result incomplete and answers -1 to the walk callback.
    int stop() {
        result.completed = false;
        return -1;
    }

    bool confirmed(const std::string& path, const FSEntry& e) {
        if (yes_to_all_) return true;
        if (no_to_all_) return false;
        DeleteQuestion q;
        q.path = full_path(d_, path, '/');
        q.folder = e.is_directory();
        q.read_only = e.is_read_only() && !e.is_symlink();
        // The system mark exists only on layouts that are not Unix.
        q.system = !e.unix_layout && (e.attributes & kAttrSystem) != 0;
        switch (h_.confirm(q)) {
        case Answer::Yes:
            return true;
        case Answer::YesToAll:
        // YesToOlder is treated like YesToAll here.
        case Answer::YesToOlder:
            yes_to_all_ = true;
            return true;
        case Answer::NoToAll:
            no_to_all_ = true;
            return false;
        case Answer::No:
            return false;
        case Answer::Cancel:
            break;
        }
        // Reached only on Cancel: the result becomes incomplete, which visit reads to end the
        // walk.
        result.completed = false;
        return false;
    }

    int erase(const std::string& path, const FSEntry& e) {
        // Folders and links are always removed plainly, never wiped or trashed, whatever the
        // method.
        if (e.is_directory() || e.is_symlink()) return driver_remove(d_, path);
        switch (method_) {
        case DeleteMethod::Trash:
            // The trash is used only on the host; other drivers get a plain remove.
            return is_host(d_) ? host_remove_to_trash(d_, path) : driver_remove(d_, path);
        case DeleteMethod::Quick:
            return driver_remove(d_, path);
        case DeleteMethod::Wipe:
        case DeleteMethod::WipeExtra:
            return wipe_file(d_, path, method_);
        }
        return -1;
    }

    FSDriver* d_;
    DeleteMethod method_;
    DeleteHandler& h_;
    int64_t total_;
    int64_t done_ = 0;
    bool yes_to_all_ = false;
    bool no_to_all_ = false;
    // One value per folder being walked: the skipped+failed total when it was entered.
    std::vector<int64_t> kept_at_entry_;
};

} // namespace

int wipe_file(FSDriver* d, const std::string& path, DeleteMethod method) {
    // Every wipe begins with a zero pass; WipeExtra adds a 0xFF pass and a random pass, stopping
    // at the first failure before anything is removed.
    if (wipe_pass(d, path, 0x00, false) != 0) return -1;
    if (method == DeleteMethod::WipeExtra &&
        (wipe_pass(d, path, 0xFF, false) != 0 || wipe_pass(d, path, 0x00, true) != 0))
        return -1;
    return driver_remove(d, path);
}

DeleteResult run_delete(FSDriver* d, const std::string& folder, const FSTreeList& list, DeleteMethod method,
                        DeleteHandler& handler) {
    // The total is the number of listed nodes, so progress counts entries, not bytes.
    Deleter deleter(d, method, handler, static_cast<int64_t>(list.size()));
    FSWalkParams walk;
    walk.user = &deleter;
    walk.file = [](FSDriver*, const std::string& path, const FSEntry& e, void* user) {
        return static_cast<Deleter*>(user)->visit(path, e);
    };
    // Folders go through visit after their content, so a folder is removed only after its entries.
    walk.folder_after = walk.file;
    walk.folder_before = [](FSDriver*, const std::string&, const FSEntry&, void* user) {
        static_cast<Deleter*>(user)->enter_folder();
        return 0;
    };
    walk_tree(d, folder, list, &walk);
    return deleter.result;
}

} // namespace tp::ops
