// What the gzip and bzip2 classes share: a container that holds exactly one member, shown at its
// root.
//
// Reading: on the first stat, folder read or open of the member, the member is decompressed once
// into a local copy (fs.h local_copy, with the class's prefix) and every later read comes from
// that copy, which also gives the member its size. A stream that is damaged or cut short leaves no
// copy and the member cannot be read. The copy is deleted when the driver goes.
//
// Writing: a container mounted for writing takes one member, compressed into the container file
// as it is written (the container file may itself be a stream: the member of another archive).
#pragma once

#include <memory>
#include <string>

#include "fs/containers/container.h"

namespace tp::fs {

// Takes the bytes of the one member and writes them, compressed, to the container.
class Compressor {
  public:
    virtual ~Compressor() = default;
    virtual bool write(const void* data, size_t n) = 0;
    // Ends the stream (trailers included); false when something could not be written.
    virtual bool finish() = 0;
};

struct SingleMemberState : ContainerState {
    SingleMemberState(FSFile* file, const char* prefix) : ContainerState(file), prefix(prefix) {}
    ~SingleMemberState() override;

    // A fresh decompressing stream over the container file.
    virtual std::unique_ptr<MemberStream> open_stream() = 0;
    // A compressor writing to `out` for a member of this name and time.
    virtual std::unique_ptr<Compressor> open_compressor(IoCursor* out, const std::string& name,
                                                        int64_t mtime) = 0;

    const char* prefix;      // of the local copy
    std::string member_name; // the member's name
    int64_t member_time = 0;
    int64_t member_size = 0;       // known once the local copy exists
    std::string local_path;        // the local copy, once made
    FSDriver* copy_host = nullptr; // the host driver it was made on (the root's, which outlives us)
    bool copy_failed = false;
    FSFile* open_member = nullptr; // writing: the member being written
};

// Fills in the member's time: `header_time` when not 0, else the container file's time.
void single_member_set_time(SingleMemberState* st, int64_t header_time);
// The container's file name (the last component of its path in the parent).
std::string container_file_name(FSFile* file);

// Shared class operations.
FSDriver* single_member_create(const FSDriverClass* cls, SingleMemberState* st);
int single_member_is_read_only(FSDriver* d);
// Decompresses the member through (without keeping it) so that the format's checks run: CRCs,
// lengths, the end of every stream.
int single_member_test(FSDriver* d, FSTestReport* report);
int single_member_stat(FSDriver* d, const std::string& path, FSEntry* out);
FSDir* single_member_open_dir(FSDriver* d, const std::string& path);
FSFile* single_member_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry);

} // namespace tp::fs
