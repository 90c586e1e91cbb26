/*
 * Compresses written bytes as raw deflate (negative window bits: no zlib header or trailer) and
 * passes each output piece to the sink; a failure sticks in ok_, so later calls answer false.
 */
#include "fs/containers/deflater.h"

#include <algorithm>

namespace tp::fs {

RawDeflater::RawDeflater(int level, Sink sink) : sink_(std::move(sink)) {
    ok_ = init_ = deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

RawDeflater::~RawDeflater() {
    if (init_) deflateEnd(&z_);
}

bool RawDeflater::write(const void* data, size_t n) {
    z_.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
    while (n > 0 && ok_) {
        // avail_in is a uInt, so input goes in pieces of at most 1 GiB; deflate advances next_in
        // itself.
        const size_t k = std::min<size_t>(n, 1u << 30);
        z_.avail_in = static_cast<uInt>(k);
        n -= k;
        ok_ = pump(Z_NO_FLUSH);
    }
    return ok_;
}

bool RawDeflater::finish() {
    ok_ = ok_ && pump(Z_FINISH);
    return ok_;
}

bool RawDeflater::pump(int flush) {
    unsigned char chunk[64 * 1024];
    for (;;) {
        z_.next_out = chunk;
        z_.avail_out = sizeof chunk;
        const int r = deflate(&z_, flush);
        if (r == Z_STREAM_ERROR) return false;
        const size_t have = sizeof chunk - z_.avail_out;
        if (have > 0 && !sink_(chunk, have)) return false;
        // Without Z_FINISH, all input is taken and spare output space means nothing is pending; a
        // full chunk may hide more.
        if (flush == Z_FINISH ? r == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) return true;
    }
}

} // namespace tp::fs
