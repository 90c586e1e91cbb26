/*
 * Adapts an fs::FSFile to wxInputStream by sending reads, seeks and tells through the file's ops
 * table. A missing slot or a negative answer becomes wxInvalidOffset or wxSTREAM_READ_ERROR.
 * GetLength works the size out once and caches it in length_, including a failed answer.
 */
#include "viewers/engine/fs_input_stream.h"

namespace tp::viewers {

CFSInputStream::CFSInputStream(fs::FSFile* file) : file_(file) {
    if (!file_) m_lasterror = wxSTREAM_READ_ERROR;
}

CFSInputStream::~CFSInputStream() { fs::file_close(&file_); }

wxFileOffset CFSInputStream::GetLength() const {
    // -2 means not asked yet. wxInvalidOffset is cached too, so a file without a size is not asked
    // again.
    if (length_ != -2) return length_;
    length_ = wxInvalidOffset;
    if (!file_) return length_;
    if (file_->ops->length) {
        const int64_t n = file_->ops->length(file_);
        if (n >= 0) return length_ = n;
    }
    if (!file_->ops->seek || !file_->ops->tell) return length_;
    const int64_t here = file_->ops->tell(file_);
    // Saves the position, seeks to the end to read its offset, then seeks back. The length is kept
    // only if the seek back succeeded.
    if (here >= 0 && file_->ops->seek(file_, 0, fs::kSeekEnd) == 0) {
        const int64_t end = file_->ops->tell(file_);
        if (file_->ops->seek(file_, here, fs::kSeekSet) == 0 && end >= 0) length_ = end;
    }
    return length_;
}

size_t CFSInputStream::OnSysRead(void* buffer, size_t size) {
    if (!file_ || !file_->ops->read) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    const int64_t n = file_->ops->read(file_, buffer, size);
    if (n < 0) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    // A zero-byte read is how the file object reports its end.
    if (n == 0) m_lasterror = wxSTREAM_EOF;
    bytes_read_ += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
}

wxFileOffset CFSInputStream::OnSysSeek(wxFileOffset pos, wxSeekMode mode) {
    if (!file_ || !file_->ops->seek) return wxInvalidOffset;
    const int origin = mode == wxFromStart ? fs::kSeekSet : mode == wxFromCurrent ? fs::kSeekCur : fs::kSeekEnd;
    if (file_->ops->seek(file_, pos, origin) != 0) return wxInvalidOffset;
    // Answers the new absolute position, as wxInputStream expects, by asking tell.
    return OnSysTell();
}

wxFileOffset CFSInputStream::OnSysTell() const {
    if (!file_ || !file_->ops->tell) return wxInvalidOffset;
    const int64_t at = file_->ops->tell(file_);
    return at < 0 ? wxInvalidOffset : at;
}

} // namespace tp::viewers
