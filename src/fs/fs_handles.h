// Owning wrappers of the layer's handles, for the code above the layer (panes, operations,
// viewers). They only own and forward: closing (or destroying) one releases what it holds.
// Not copyable; movable. Threads: as the handles they own (one thread at a time).
#pragma once

#include <string>

#include "fs/fs.h"

namespace tp::fs {

// The common base: close, is open, destructor, in that order.
class OpenCloseClass {
  public:
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual ~OpenCloseClass() = default;
};

// Owns one reference on a file object.
class CFSFile : public OpenCloseClass {
  public:
    CFSFile() = default;
    explicit CFSFile(FSFile* f) : file_(f) {}
    CFSFile(CFSFile&& o) noexcept : file_(o.file_) { o.file_ = nullptr; }
    CFSFile& operator=(CFSFile&& o) noexcept;
    ~CFSFile() override { close(); }

    // Opens through the driver's class; answers false (errno set) and stays closed on failure.
    bool open(FSDriver* d, const std::string& path, int mode, const FSEntry* entry = nullptr);
    void close() override;
    // Closes and answers the close result (a written file reports applying its record here).
    int close_checked();
    bool is_open() const override { return file_ != nullptr; }

    int64_t read(void* buf, size_t n) { return file_->ops->read(file_, buf, n); }
    int64_t write(const void* buf, size_t n) { return file_->ops->write(file_, buf, n); }
    int seek(int64_t offset, int origin) { return file_->ops->seek(file_, offset, origin); }
    int64_t tell() { return file_->ops->tell(file_); }
    int64_t length() { return file_->ops->length(file_); }
    int stat(FSEntry* out) { return file_->ops->stat(file_, out); }
    FSFile* get() const { return file_; }
    // Gives up ownership: the caller now holds the reference.
    FSFile* release();

  private:
    FSFile* file_ = nullptr;
};

// Owns one reference on a driver.
class CFileSystem : public OpenCloseClass {
  public:
    CFileSystem() = default;
    CFileSystem(CFileSystem&& o) noexcept : driver_(o.driver_) { o.driver_ = nullptr; }
    CFileSystem& operator=(CFileSystem&& o) noexcept;
    ~CFileSystem() override { close(); }

    // Mounts with one class's mount_path directly, without the registry (for callers that know
    // which class they want). Answers false (errno set) on failure.
    bool mount(FSRoot* root, const FSDriverClass* cls, const std::string& path, FSDriver* parent, int mode,
               const std::string& argument = {});
    // Takes over a reference the caller holds.
    void adopt(FSDriver* d);
    void close() override { driver_release(&driver_); }
    bool is_open() const override { return driver_ != nullptr; }
    FSDriver* get() const { return driver_; }

  private:
    FSDriver* driver_ = nullptr;
};

// Owns a directory enumerator.
class CFSDir : public OpenCloseClass {
  public:
    CFSDir() = default;
    CFSDir(const CFSDir&) = delete;
    CFSDir& operator=(const CFSDir&) = delete;
    ~CFSDir() override { close(); }

    bool open(FSDriver* d, const std::string& path);
    void close() override { dir_close(&dir_); }
    bool is_open() const override { return dir_ != nullptr; }
    // Fills the next entry; false at the end.
    bool next(FSEntry* out) { return dir_ && dir_->ops->next(dir_, out) == 0; }

  private:
    FSDir* dir_ = nullptr;
};

} // namespace tp::fs
