// What the container classes (zip, tar, gzip, bzip2, arj) share: the driver state that holds the
// container file, mounting and releasing, the answers of the slots a container has no use for,
// entry-tree lookups, and the read-only file object over one member.
//
// A container driver holds one reference on the file it was mounted on (and through driver_new
// one on its parent driver). It reads and writes that file only through the stream record
// (FSIoFuncs) made over it, wrapped in an IoChannel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/containers/container_io.h"
#include "fs/containers/entry_tree.h"
#include "fs/fs.h"

namespace tp::fs {

// The state every container driver keeps; each class derives its own.
struct ContainerState {
    explicit ContainerState(FSFile* container_file);
    virtual ~ContainerState();
    ContainerState(const ContainerState&) = delete;
    ContainerState& operator=(const ContainerState&) = delete;

    // Called once when the last reference goes, before the state is freed: a container being
    // written is finished here. Answers 0, or -1 when the container could not be completed.
    virtual int finish() { return 0; }
    // Builds the entry tree (archive-like classes); answers 0 or -1 with errno set.
    virtual int build_tree() { return -1; }

    FSFile* file; // the container file (one reference), nullptr once handed back by unmount
    FSIoFuncs io; // over `file`
    void* handle; // io.open's handle
    IoChannel channel;
    bool writing = false;
    bool finished = false;
    int finish_result = 0;
    std::unique_ptr<FSEntryTree> tree; // built on first use
    bool tree_failed = false;
};

template <class T> T* state_of(FSDriver* d) {
    return static_cast<T*>(static_cast<ContainerState*>(d->state));
}

// Makes the driver of `cls` over an open container file with `state` (owned by the driver from
// here on); the parent is the file's driver.
FSDriver* container_new(const FSDriverClass* cls, FSFile* file, ContainerState* state);
// mount_path of a container class. With kOpenExisting in `mode` the file is opened for probing
// and mounted by `mount_file`; otherwise it is created (truncated) and handed to `create`, which
// takes it over in every case (nullptr: the class only reads). nullptr with errno on failure.
FSDriver* container_mount_path(FSDriver* parent, const std::string& path, int mode,
                               const std::string& argument, FSDriver* (*mount_file)(FSFile*),
                               FSDriver* (*create)(FSFile* file, const std::string& argument));

// A path as a member name to write: '/' separated, no empty components, no trailing separator.
std::string container_member_name(const std::string& path);

// The entry-tree node of a file to open for reading: answers the node, or -1 with errno EROFS
// (a write mode), ENOENT, EISDIR. *tree receives the tree.
int32_t container_tree_file(FSDriver* driver, const std::string& path, int mode, const FSEntryTree** tree);

// File operations shared by the write-only member files of the writers: reading fails (EBADF),
// seeking succeeds only to where the file is (tell), path answers the path it was opened with.
int64_t container_write_only_read(FSFile* f, void* buf, size_t n);
int container_write_only_seek(FSFile* f, int64_t offset, int origin);
int container_file_path(FSFile* f, std::string* out);

// Opens `path` in `parent` with `open_mode` for a class's mount_path. nullptr with errno set.
FSFile* container_open_file(FSDriver* parent, const std::string& path, int open_mode);

// Lets go of the container file without closing it (a mount that failed: its caller keeps the file).
void container_abandon(ContainerState* state);

// Finishes a container at once rather than at its last release (a writer learns here whether
// the archive was completed): runs finish() and closes the container file. Answers 0, or -1 when
// either failed. Later calls answer the first result.
int container_finish(FSDriver* driver);

// Slot implementations shared by the container classes.
void container_release(FSDriver** slot);
FSFile* container_unmount(FSDriver* driver);
int container_type_name(FSDriver* driver, std::string* out);
int container_no_lines(FSDriver* driver, std::vector<std::string>* lines); // info_lines: none
int container_no_label(FSDriver* driver, std::string* out);                // volume_label: none
int container_free_space(FSDriver* driver, uint64_t* total, uint64_t* free, uint64_t* extra1,
                         uint64_t* extra2);
int container_read_only_fail(FSDriver* driver, const std::string& path, int64_t time); // make_dir, set_time
int container_rename_fail(FSDriver* driver, const std::string& from, const std::string& to);
int container_remove_fail(FSDriver* driver, const std::string& path);

// The full names of the members an archive-like driver refused as unsafe (absolute, with "..",
// with a NUL), in archive order, once its entry tree is built; empty for other drivers.
std::vector<std::string> container_refused(FSDriver* driver);

// The entry tree of an archive-like driver, built on first use; nullptr (errno set) when the
// archive cannot be listed.
const FSEntryTree* container_tree(FSDriver* driver);
int container_tree_stat(FSDriver* driver, const std::string& path, FSEntry* out);
FSDir* container_tree_open_dir(FSDriver* driver, const std::string& path);

// DOS date and time (date in the high 16 bits) as local time, and back; 0 stays 0.
int64_t dos_datetime_to_time(uint32_t dos);
uint32_t time_to_dos_datetime(int64_t time);

// The callbacks of the root the container file belongs to (driver_callbacks of its driver).
const FSCallbacks& container_callbacks(const ContainerState* state);
// Hands a reader's diagnostic ("header has bad checksum", the ARJ reader's errors) to the
// callbacks' diagnostic, when there is one.
void container_diagnostic(const FSCallbacks& callbacks, const char* class_name, const std::string& text);

// A place in a member stream kept by MemberStream::mark, to go back to later.
class StreamMark {
  public:
    virtual ~StreamMark() = default;
};

// The bytes of one member in order. Seeking backwards starts again from the first byte, or from
// the nearest mark before the position where the stream keeps marks.
class MemberStream {
  public:
    virtual ~MemberStream() = default;
    // Next bytes: the count, 0 at the end, -1 on error (errno set; EIO for damaged data).
    virtual int64_t read(void* buf, size_t n) = 0;
    // Back to the first byte; false (errno set) when that fails.
    virtual bool rewind() = 0;
    // Jumps to a position in O(1) where the stream can; false to have the file skip by reading.
    virtual bool seek(int64_t) { return false; }
    // Everything the stream needs to go on from where it is now (a decompressor's state and
    // window), or nullptr when it keeps no marks. The member file takes marks every few MiB as it
    // reads, at most a few dozen per member, so that going back costs a few MiB of decompressing
    // rather than all of the member up to the position.
    virtual std::unique_ptr<StreamMark> mark() { return nullptr; }
    // Goes back (or forward) to where `m`, a mark of this stream, was taken; false (errno set)
    // when that fails.
    virtual bool restore(const StreamMark&) { return false; }
    // After a failed read: what went wrong in the format's words ("CRC error"), or nullptr.
    virtual const char* failure() const { return nullptr; }
};

// Reads a member through to its end, where the format's checks run. Answers 0, or the errno
// value of the failure (EIO when the stream gave none).
int read_through(MemberStream& stream);
int read_through(FSFile* file);

// Whether a member that could not be opened with this errno value is merely untested (no
// password, a password that does not fit, a method this reader lacks) rather than damaged.
bool untested_error(int error);

// The test of an archive-like class over its entry tree: every file opened for reading and read
// through, so that every check its format carries runs. Damage that cut the listing short is
// reported with the container's own path (""). Members that cannot be opened for a reason
// untested_error accepts are reported as untested, every other failure as damaged.
int container_test_tree(FSDriver* driver, FSTestReport* report);

// extract_all of the archive-like classes: the members of the entry tree in archive order into
// target/target_path through the copy routines (copy_node), so links, folders and existing
// targets are handled as every copy handles them (a link member is made as a link from its text
// where the target holds links). The folders below target_path are made one component at a time
// and a link met there is never entered: what would go through it is refused (ELOOP); target_path
// itself, the folder chosen, may be reached through links. A folder that cannot be made is
// reported once, with its path in the archive, and the members below it are not extracted. Before
// each file the overwrite callback is
// asked with the extract-all answers (1 extracts, 0 stops, any other value skips the file); it
// stands for file_begin, which is not called. Every member that cannot be extracted is reported
// through copy_report_failure: the names the tree refused as unsafe first (EPERM), then failed
// members as they come (the callback's answer decides whether the rest goes on), and last damage
// that cut the listing short (EIO, with the container's own path ""). Answers 0 when everything
// arrived, -1 when something was reported or the walk stopped (errno ECANCELED for a stop).
int container_extract_all(FSDriver* driver, FSDriver* target, const std::string& target_path,
                          FSCopyParams* params);

// The stored bytes of a member: `size` bytes at `offset` of the container file.
std::unique_ptr<MemberStream> segment_stream(IoChannel* channel, int64_t offset, int64_t size);
// Bytes the driver holds itself (the text of a link member).
std::unique_ptr<MemberStream> text_stream(std::string text);

// A read-only file object over a member of `driver`; it holds a reference on the driver. `entry` is
// what its stat answers; `length` is the member's length, -1 when the stream alone knows it. A
// stream that ends before `length` is an error (EIO), never a short file.
FSFile* member_file_new(FSDriver* driver, const std::string& path, const FSEntry& entry,
                        std::unique_ptr<MemberStream> stream, int64_t length);
// The stream's failure text of a file made by member_file_new; nullptr for other files.
const char* member_file_failure(FSFile* file);

} // namespace tp::fs
