#include "viewers/engine/hex_source.h"

#include <cerrno>

namespace tp::viewers {

namespace {

class FileHexSource final : public HexSource {
  public:
    FileHexSource(fs::FSFile* file, bool owned) : file_(file), owned_(owned) {}
    ~FileHexSource() override {
        if (owned_) fs::file_close(&file_);
    }
    int64_t read_at(uint64_t offset, void* buf, size_t n) override {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return 0;
        const auto at = static_cast<int64_t>(offset);
        if (at != position_) {
            if (file_->ops->seek(file_, at, fs::kSeekSet) != 0) {
                position_ = -1;
                return -1;
            }
            position_ = at;
        }
        // A read may come short before the end (a pipe, a remote file): keep reading until the
        // count is there or the data ends.
        size_t done = 0;
        while (done < n) {
            errno = 0;
            const int64_t r = file_->ops->read(file_, static_cast<char*>(buf) + done, n - done);
            if (r < 0) {
                if (errno == 0) errno = EIO;
                position_ = -1; // where the file stands after a failure is not known
                return -1;
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
        position_ += static_cast<int64_t>(done);
        return static_cast<int64_t>(done);
    }
    int64_t length() override {
        if (!file_->ops->length) {
            errno = ENOTSUP;
            return -1;
        }
        errno = 0;
        const int64_t n = file_->ops->length(file_);
        if (n < 0 && errno == 0) errno = EIO;
        position_ = -1; // a length that the stream alone knows was found by reading
        return n;
    }

  private:
    fs::FSFile* file_;
    bool owned_;
    int64_t position_ = -1;
};

} // namespace

std::unique_ptr<HexSource> file_hex_source(fs::FSFile* file, bool owned) {
    return std::make_unique<FileHexSource>(file, owned);
}

} // namespace tp::viewers
