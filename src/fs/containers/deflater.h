// Raw deflate (no zlib or gzip wrapper) of the bytes written, for the writers that frame the
// stream themselves: gzip members and encrypted zip entries.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <functional>

namespace tp::fs {

class RawDeflater {
  public:
    // Receives each compressed chunk (and may change it in place, as a cipher does); false stops
    // the stream.
    using Sink = std::function<bool(unsigned char* data, size_t n)>;

    // Window 15 bits, memory level 8, default strategy.
    RawDeflater(int level, Sink sink);
    ~RawDeflater();
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    bool write(const void* data, size_t n);
    // Ends the stream; false when something could not be compressed or handed on.
    bool finish();
    bool ok() const { return ok_; }

  private:
    bool pump(int flush);

    Sink sink_;
    z_stream z_{};
    bool init_ = false, ok_ = false;
};

} // namespace tp::fs
