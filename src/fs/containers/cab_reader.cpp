// The helper's reader of cabinet files: libmspack.
//
// libmspack only writes members out to files, so members are extracted. Names are UTF-8 when the
// file's attributes say so, else code page 437; '\' between folders becomes '/'. Times are DOS
// times in local time.
//
// libmspack keeps the decompression state of the folder it last read and goes on from there when
// the next member follows in the same folder. After a failed extraction that state cannot be
// trusted (the next member would be cut from the wrong place of the data without a word), so the
// decompressor and the cabinet are opened afresh: the next member is decompressed from its
// folder's start and meets the damage itself.
#include <mspack.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "fs/containers/library_reader.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

int64_t cab_time(const mscabd_file* f) {
    std::tm tm{};
    tm.tm_year = f->date_y - 1900;
    tm.tm_mon = f->date_m - 1;
    tm.tm_mday = f->date_d;
    tm.tm_hour = f->time_h;
    tm.tm_min = f->time_m;
    tm.tm_sec = f->time_s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

std::string cab_name(const mscabd_file* f) {
    std::string name = (f->attribs & MSCAB_ATTRIB_UTF_NAME) ? std::string(f->filename)
                                                            : platform::cp437_to_utf8(f->filename);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

FSEntry entry_of(const mscabd_file* f) {
    FSEntry e;
    e.name = cab_name(f);
    // The attribute bits a cabinet shares with Windows; 0x40 (run after extraction) and 0x80
    // (UTF-8 name) are the format's own.
    e.attributes =
        static_cast<uint32_t>(f->attribs) & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    e.size = f->length;
    e.ctime = e.atime = e.mtime = cab_time(f);
    return e;
}

class CabReader final : public LibraryReader {
  public:
    explicit CabReader(std::string path) : path_(std::move(path)) {}
    ~CabReader() override { close(); }

    // Opens the decompressor and the cabinet; false (errno set) when libmspack refuses the file.
    bool open() {
        decompressor_ = mspack_create_cab_decompressor(nullptr);
        if (!decompressor_) {
            errno = ENOMEM;
            return false;
        }
        // libmspack keeps this pointer to reopen the cabinet for extraction.
        cab_ = decompressor_->open(decompressor_, path_.data());
        if (!cab_) {
            errno = EINVAL;
            return false;
        }
        files_.clear();
        for (mscabd_file* f = cab_->files; f; f = f->next)
            files_.push_back(f);
        return true;
    }

    void list(std::vector<LibraryMember>* members) const {
        for (const mscabd_file* f : files_)
            members->push_back({entry_of(f), {}});
    }

    int extract(int64_t n, const std::string& target, FSEntry* entry) override {
        if (n < 0 || static_cast<size_t>(n) >= files_.size()) {
            errno = ENOENT;
            return -1;
        }
        if (const int error = write_member(n, target); error != 0) {
            std::remove(target.c_str());
            reason = error_text(error);
            errno = EIO;
            return -1;
        }
        if (entry) *entry = entry_of(files_[static_cast<size_t>(n)]);
        return 0;
    }

    // Every member is decompressed (libmspack checks each data block's checksum on the way) into
    // /dev/null, in order, so that a folder is read once.
    void test(const std::vector<LibraryMember>& members, std::vector<std::string>* failures) override {
        for (size_t i = 0; i < files_.size(); ++i) {
            const int error = write_member(static_cast<int64_t>(i), "/dev/null");
            if (error != 0) failures->push_back(members[i].entry.name + ": " + error_text(error));
        }
    }

  private:
    // libmspack's error code (MSPACK_ERR_OK is 0).
    int write_member(int64_t n, const std::string& target) {
        if (!decompressor_) return MSPACK_ERR_OPEN;
        const int error = decompressor_->extract(decompressor_, files_[static_cast<size_t>(n)],
                                                 const_cast<char*>(target.c_str()));
        if (error != MSPACK_ERR_OK) {
            close();
            open();
        }
        return error;
    }

    static std::string error_text(int error) {
        switch (error) {
        case MSPACK_ERR_CHECKSUM:
            return "checksum error";
        case MSPACK_ERR_DECRUNCH:
            return "error in the compressed data";
        case MSPACK_ERR_DATAFORMAT:
            return "error in the cabinet's data format";
        case MSPACK_ERR_READ:
            return "the cabinet ends early";
        default:
            return "cannot be extracted (libmspack error " + std::to_string(error) + ")";
        }
    }

    void close() {
        if (cab_) decompressor_->close(decompressor_, cab_);
        if (decompressor_) mspack_destroy_cab_decompressor(decompressor_);
        cab_ = nullptr;
        decompressor_ = nullptr;
        files_.clear();
    }

    std::string path_;
    mscab_decompressor* decompressor_ = nullptr;
    mscabd_cabinet* cab_ = nullptr;
    std::vector<mscabd_file*> files_; // by member number
};

} // namespace

std::unique_ptr<LibraryReader> open_cab_reader(const std::string& path, std::vector<LibraryMember>* members) {
    auto reader = std::make_unique<CabReader>(path);
    if (!reader->open()) return nullptr;
    reader->list(members);
    return reader;
}

} // namespace tp::fs
