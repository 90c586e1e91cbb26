// CFSInputStream: a toolkit input stream over a file object of the file-system layer, so that the
// viewers read any file the layer resolves (a local file, an archive member, an FTP file) through
// wxInputStream. It holds one reference on the file object and drops it when destroyed. Seeking
// goes to the file object's seek slot (a file whose class cannot seek answers wxInvalidOffset);
// the size is asked once (the length slot, else a seek to the end and back) and kept.
// Threads: as the file object (one thread at a time).
#pragma once

#include <wx/stream.h>

#include "fs/fs.h"

namespace tp::viewers {

class CFSInputStream : public wxInputStream {
  public:
    // Takes over the caller's reference on `file` (null makes a stream that is not Ok()).
    explicit CFSInputStream(fs::FSFile* file);
    ~CFSInputStream() override;
    CFSInputStream(const CFSInputStream&) = delete;
    CFSInputStream& operator=(const CFSInputStream&) = delete;

    bool IsOk() const override { return file_ != nullptr && wxInputStream::IsOk(); }
    bool IsSeekable() const override { return file_ && file_->ops->seek; }
    wxFileOffset GetLength() const override;
    // The bytes handed out so far (what the stream read from its file object).
    uint64_t BytesRead() const { return bytes_read_; }
    fs::FSFile* File() const { return file_; }

  protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;

  private:
    fs::FSFile* file_;
    mutable wxFileOffset length_ = -2; // -2: not asked yet
    uint64_t bytes_read_ = 0;
};

} // namespace tp::viewers
