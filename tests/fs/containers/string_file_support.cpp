/*
 * Backs an FSFile with a string held in memory: `string_file` attaches a State holding the bytes
 * and the current position, and the ops table routes each call to the sf_ functions, which read
 * and write at that position. Reads stop at the end, writes past it grow the string, and the
 * object and its State are deleted once the reference count falls to zero or below.
 */
#include "fs/containers/string_file.h"

#include <algorithm>
#include <cstring>

namespace tp::fs::test {

namespace {

struct State {
    std::string bytes;
    size_t pos = 0;
};

State* st(FSFile* f) {
    return static_cast<State*>(f->state);
}

int sf_close(FSFile* f) {
    if (--f->refs > 0) return 0;
    delete st(f);
    delete f;
    return 0;
}

int64_t sf_read(FSFile* f, void* buf, size_t n) {
    State* s = st(f);
    // A position at or past the end reads nothing; e.g. 10 bytes, position 7, 5 wanted: 3 copied.
    const size_t k = s->pos >= s->bytes.size() ? 0 : std::min(n, s->bytes.size() - s->pos);
    std::memcpy(buf, s->bytes.data() + s->pos, k);
    s->pos += k;
    return static_cast<int64_t>(k);
}

int64_t sf_write(FSFile* f, const void* buf, size_t n) {
    State* s = st(f);
    // Writing past the end grows the string and fills any gap with zero bytes; e.g. size 4,
    // position 8, 2 bytes written: size 10, bytes 4 to 7 zero.
    if (s->bytes.size() < s->pos + n) s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buf, n);
    s->pos += n;
    f->written = true;
    return static_cast<int64_t>(n);
}

int sf_seek(FSFile* f, int64_t off, int origin) {
    State* s = st(f);
    // Any origin other than set or current counts from the end; a position past the end is
    // accepted.
    const int64_t base = origin == kSeekSet   ? 0
                         : origin == kSeekCur ? static_cast<int64_t>(s->pos)
                                              : static_cast<int64_t>(s->bytes.size());
    if (base + off < 0) {
        errno = EINVAL;
        return -1;
    }
    s->pos = static_cast<size_t>(base + off);
    return 0;
}

int64_t sf_tell(FSFile* f) {
    return static_cast<int64_t>(st(f)->pos);
}
int64_t sf_length(FSFile* f) {
    return static_cast<int64_t>(st(f)->bytes.size());
}
int sf_eof(FSFile* f) {
    return st(f)->pos >= st(f)->bytes.size();
}
int sf_error(FSFile*) {
    return 0;
}

const FSFileOps kOps = {.close = sf_close,
                        .read = sf_read,
                        .write = sf_write,
                        .seek = sf_seek,
                        .tell = sf_tell,
                        .length = sf_length,
                        .eof = sf_eof,
                        .error = sf_error};

} // namespace

FSFile* string_file(std::string bytes) {
    auto* f = new FSFile;
    f->ops = &kOps;
    f->state = new State{std::move(bytes), 0};
    return f;
}

const std::string& string_file_contents(FSFile* f) {
    return st(f)->bytes;
}

} // namespace tp::fs::test
