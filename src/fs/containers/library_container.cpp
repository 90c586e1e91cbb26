#include "fs/containers/library_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// The bytes of a file object of the local disk, which can seek.
class FileStream final : public MemberStream {
  public:
    explicit FileStream(FSFile* f) : f_(f) {}
    ~FileStream() override { file_close(&f_); }
    int64_t read(void* buf, size_t n) override { return f_->ops->read(f_, buf, n); }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override { return f_->ops->seek(f_, pos, kSeekSet) == 0; }

  private:
    FSFile* f_;
};

} // namespace

LibraryState::~LibraryState() {
    file_close(&local);
    if (local_is_copy) {
        // The copy sits alone in a folder that local_copy made for it.
        unlink(local_path.c_str());
        rmdir(split_path(local_path).dir.c_str());
    }
}

FSDriver* library_mount(const FSDriverClass* cls, FSFile* file, const char* prefix,
                        LibraryState* (*open)(FSFile* file, const std::string& local_path)) {
    if (!file->driver) { // a file of no driver has no place on a disk
        errno = EINVAL;
        return nullptr;
    }
    std::string path;
    FSFile* local = local_copy(file, prefix, &path);
    if (!local) return nullptr;
    const bool is_copy = local != file;
    LibraryState* st = open(file, path);
    if (!st) {
        const int saved = errno;
        file_close(&local);
        if (is_copy) {
            unlink(path.c_str());
            rmdir(split_path(path).dir.c_str());
        }
        errno = saved;
        return nullptr;
    }
    st->local = local;
    st->local_path = path;
    st->local_is_copy = is_copy;
    return container_new(cls, file, st);
}

std::string library_scratch_folder(FSDriver* d, const char* prefix) {
    const std::string& temp = d->root ? d->root->temp_dir : std::string();
    if (temp.empty()) {
        errno = ENOENT;
        return {};
    }
    const std::string base = temp + "/" + prefix;
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
    std::string folder = base + "/XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    return folder;
}

FSFile* library_open_extracted(FSDriver* d, const std::string& path, const FSEntry& entry,
                               const std::string& folder, const std::string& name) {
    const std::string file = folder + "/" + name;
    FSDriver* host = d->root ? d->root->host : nullptr;
    FSFile* f = host ? host->cls->open_file(host, file, kOpenRead, nullptr) : nullptr;
    const int saved = errno;
    unlink(file.c_str());
    rmdir(folder.c_str());
    if (!f) {
        errno = host ? saved : ENOENT;
        return nullptr;
    }
    const int64_t length = f->ops->length(f);
    return member_file_new(d, path, entry, std::make_unique<FileStream>(f), length);
}

bool library_has_magic(const std::string& local_path, const void* magic, size_t size) {
    const int fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string head(size, '\0');
    const bool ok = pread(fd, head.data(), size, 0) == static_cast<ssize_t>(size) &&
                    std::memcmp(head.data(), magic, size) == 0;
    ::close(fd);
    return ok;
}

std::string library_base_name(const std::string& path) {
    const PathParts parts = split_path(path);
    return parts.base + parts.ext;
}

} // namespace tp::fs
