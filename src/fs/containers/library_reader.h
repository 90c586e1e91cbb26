// The helper's side of the library-backed classes (library_helper.h): each class's reader opens
// a container file with its library, lists the members once, and reads, extracts or tests them.
// These files are linked into the helper program (and the fuzz targets), never into the file
// manager or tpfs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/containers/container.h"

namespace tp::fs {

// One member as listed: its entry (the name is its full path in the container) and, for a
// symbolic link whose data is its target text, that text.
struct LibraryMember {
    FSEntry entry;
    std::string link;
};

class LibraryReader {
  public:
    virtual ~LibraryReader() = default;
    // Member n (listing order) as a stream; nullptr (errno set) on failure or when the class only
    // extracts.
    virtual std::unique_ptr<MemberStream> open_member(int64_t n);
    // Extracts member n into the new file `target`; `entry` receives the member's entry as the
    // library gives it on extraction. 0, or -1 (errno set; nothing left at `target`).
    virtual int extract(int64_t n, const std::string& target, FSEntry* entry);
    // Checks every member as far as the library can: "member: reason" of each failure goes into
    // `failures` (": reason" for the container as a whole). The base reads every file member
    // through open_member.
    virtual void test(const std::vector<LibraryMember>& members, std::vector<std::string>* failures);

    // Why the last open_member or extract failed, when the library said more than errno does
    // ("checksum error"); cleared by the caller before each call.
    std::string reason;
};

// Each opens the container file at `path` and lists its members; nullptr (errno set, EINVAL when
// the library refuses the file) on failure.
std::unique_ptr<LibraryReader> open_cab_reader(const std::string& path, std::vector<LibraryMember>* members);
std::unique_ptr<LibraryReader> open_msi_reader(const std::string& path, std::vector<LibraryMember>* members);
std::unique_ptr<LibraryReader> open_winss_reader(const std::string& path,
                                                 std::vector<LibraryMember>* members);
std::unique_ptr<LibraryReader> open_rar_reader(const std::string& path, std::vector<LibraryMember>* members);
// Loads the plug-ins at `plugins` (in that order) and opens the archive with the first that takes it.
std::unique_ptr<LibraryReader> open_wcx_reader(const std::string& path,
                                               const std::vector<std::string>& plugins, bool streaming,
                                               std::vector<LibraryMember>* members);

// Serves one client on the socket `fd` until it goes away: the helper program's whole work.
void library_serve(int fd);

} // namespace tp::fs
