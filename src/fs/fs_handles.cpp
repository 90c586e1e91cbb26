/*
 * Implements the wrappers' moves, opens and mounts. Each open, mount or adopt first closes what
 * the wrapper held, so a wrapper holds at most one handle. Move assignment closes the target,
 * takes the source's pointer and nulls it, so only one wrapper ever releases it. Opening goes
 * through the driver's class table.
 */
#include "fs/fs_handles.h"

namespace tp::fs {

CFSFile& CFSFile::operator=(CFSFile&& o) noexcept {
    // Self-assignment is skipped because closing first would release the very handle being taken.
    if (this != &o) {
        close();
        file_ = o.file_;
        o.file_ = nullptr;
    }
    return *this;
}

bool CFSFile::open(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    close();
    file_ = d->cls->open_file(d, path, mode, entry);
    return file_ != nullptr;
}

void CFSFile::close() {
    file_close(&file_);
}

int CFSFile::close_checked() {
    return file_close(&file_);
}

FSFile* CFSFile::release() {
    FSFile* f = file_;
    file_ = nullptr;
    return f;
}

CFileSystem& CFileSystem::operator=(CFileSystem&& o) noexcept {
    if (this != &o) {
        close();
        driver_ = o.driver_;
        o.driver_ = nullptr;
    }
    return *this;
}

bool CFileSystem::mount(FSRoot* root, const FSDriverClass* cls, const std::string& path, FSDriver* parent,
                        int mode, const std::string& argument) {
    close();
    if (!cls->mount_path) {
        errno = ENOTSUP;
        return false;
    }
    driver_ = cls->mount_path(root, parent, path, mode, argument);
    return driver_ != nullptr;
}

void CFileSystem::adopt(FSDriver* d) {
    close();
    driver_ = d;
}

bool CFSDir::open(FSDriver* d, const std::string& path) {
    close();
    dir_ = d->cls->open_dir(d, path);
    return dir_ != nullptr;
}

} // namespace tp::fs
