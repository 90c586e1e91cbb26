// The helper's request loop (library_protocol.h) and what the readers share.
#include <cerrno>
#include <cstring>
#include <map>

#include "fs/containers/library_protocol.h"
#include "fs/containers/library_reader.h"
#include "fs/containers/wcx_plugin.h"

namespace tp::fs {

// Defaults for classes that only extract or only stream: open_member and extract fail with ENOTSUP
// unless a reader overrides them.
std::unique_ptr<MemberStream> LibraryReader::open_member(int64_t) {
    errno = ENOTSUP;
    return nullptr;
}

int LibraryReader::extract(int64_t, const std::string&, FSEntry*) {
    errno = ENOTSUP;
    return -1;
}

// Reads each file member to its end in 64 KiB chunks. A failed open or read records the library's
// reason, or else strerror. A short or long total records, for example, "a.txt: 100 of 120 bytes".
void LibraryReader::test(const std::vector<LibraryMember>& members, std::vector<std::string>* failures) {
    std::vector<char> buf(1 << 16);
    for (size_t i = 0; i < members.size(); ++i) {
        const LibraryMember& m = members[i];
        // Directories and symbolic links (a non-empty link text) have no data to read. reason is
        // cleared before each open so a stale reason is never reported.
        if (m.entry.is_directory() || !m.link.empty()) continue;
        reason.clear();
        std::unique_ptr<MemberStream> stream = open_member(static_cast<int64_t>(i));
        int64_t total = 0;
        bool ok = stream != nullptr;
        while (ok) {
            const int64_t r = stream->read(buf.data(), buf.size());
            if (r <= 0) {
                ok = r == 0;
                break;
            }
            total += r;
        }
        if (!ok)
            failures->push_back(m.entry.name + ": " + (reason.empty() ? std::strerror(errno) : reason));
        else if (total != m.entry.size)
            failures->push_back(m.entry.name + ": " + std::to_string(total) + " of " +
                                std::to_string(m.entry.size) + " bytes");
    }
}

namespace {

// A Read never returns more than 4 MiB, whatever the client asks for.
constexpr uint32_t kMostRead = 4u << 20;

std::unique_ptr<LibraryReader> open_reader(const std::string& cls, const std::string& path, bool streaming,
                                           const std::vector<std::string>& plugins,
                                           std::vector<LibraryMember>* members) {
    // Picks the reader by class name. An unknown class fails with EINVAL.
    if (cls == "cab") return open_cab_reader(path, members);
    if (cls == "msi") return open_msi_reader(path, members);
    if (cls == "winss") return open_winss_reader(path, members);
    if (cls == "rar") return open_rar_reader(path, members);
    if (cls == "wcx") return open_wcx_reader(path, plugins, streaming, members);
    errno = EINVAL;
    return nullptr;
}

HelperMessage failed(int error, const std::string& reason = {}) {
    HelperMessage m(HelperOp::Reply);
    // A status of 0 means success, so an errno left at 0 is sent as EIO.
    m.u32(static_cast<uint32_t>(error ? error : EIO)).text(reason);
    return m;
}

HelperMessage done() {
    HelperMessage m(HelperOp::Reply);
    m.u32(0);
    return m;
}

std::vector<std::string> texts(HelperFields& in) {
    std::vector<std::string> out;
    // The loop stops at the first bad field, so a bogus count from a damaged frame adds no more
    // empty texts once the frame has gone bad.
    const uint32_t n = in.u32();
    for (uint32_t i = 0; i < n && in.ok(); ++i)
        out.push_back(in.text());
    return out;
}

// A pack through a plug-in: each progress report is a frame the client answers.
HelperMessage pack(int fd, HelperFields& in) {
    // The fields are read in the order of the Pack request: plug-in, target, source folder,
    // scratch folder, then names.
    const std::string plugin = in.text(), target = in.text(), folder = in.text(), scratch = in.text();
    const std::vector<std::string> names = texts(in);
    if (!in.ok()) return failed(EPROTO);
    WcxPluginPtr p = wcx_load_plugin(plugin);
    if (!p) return failed(ENOENT);
    const int r = wcx_pack(
        p.get(), target, folder, names,
        [fd](const std::string& name, int64_t count) {
            HelperFields answer;
            if (!helper_send(fd, HelperMessage(HelperOp::Progress).text(name).i64(count)) ||
                !helper_receive(fd, &answer) || answer.op() != HelperOp::Answer)
                return 0;
            return static_cast<int>(answer.u32());
        },
        scratch);
    return r == 0 ? done() : failed(errno);
}

} // namespace

// Holds one open container per client: its reader, the member list made at Open, and its open
// streams by id. next_id is never reset, so a stream id is not reused within one session, even
// across Opens.
void library_serve(int fd) {
    std::unique_ptr<LibraryReader> reader;
    std::vector<LibraryMember> members;
    std::map<uint32_t, std::unique_ptr<MemberStream>> streams;
    uint32_t next_id = 1;
    std::string buffer;
    for (;;) {
        HelperFields in;
        // Any receive failure, including the client's clean close, ends the loop and with it the
        // helper.
        if (!helper_receive(fd, &in)) return;
        const HelperOp op = in.op();
        errno = 0;
        // The EPROTO reply stays in place for an unknown kind and for any branch whose fields did
        // not parse.
        HelperMessage out = failed(EPROTO);
        auto stream = [&](uint32_t id) -> MemberStream* {
            const auto it = streams.find(id);
            return it == streams.end() ? nullptr : it->second.get();
        };
        if (op == HelperOp::Open) {
            const std::string cls = in.text(), path = in.text();
            const bool streaming = in.u8() != 0;
            const std::vector<std::string> plugins = texts(in);
            // The streams are dropped before the reader they were opened from, then the member
            // list. An Open that fails therefore leaves no container open.
            streams.clear();
            reader.reset();
            members.clear();
            if (in.ok()) reader = open_reader(cls, path, streaming, plugins, &members);
            if (!in.ok()) {
                out = failed(EPROTO);
            } else if (!reader) {
                // The reader may fail without setting errno; EINVAL is sent then.
                out = failed(errno ? errno : EINVAL);
            } else {
                out = done();
                out.u32(static_cast<uint32_t>(members.size()));
                for (const LibraryMember& m : members)
                    out.entry(m.entry).text(m.link);
            }
        } else if (op == HelperOp::Pack) {
            out = pack(fd, in);
        } else if (!reader) {
            out = failed(ENXIO);
        } else if (op == HelperOp::Extract) {
            const int64_t n = in.i64();
            const std::string target = in.text();
            FSEntry e;
            reader->reason.clear();
            // If the fields are bad, extract is never called and the EPROTO reply stands.
            if (in.ok() && reader->extract(n, target, &e) == 0) {
                out = done();
                out.entry(e);
            } else if (in.ok()) {
                out = failed(errno, reader->reason);
            }
        } else if (op == HelperOp::Stream) {
            const int64_t n = in.i64();
            reader->reason.clear();
            std::unique_ptr<MemberStream> s = in.ok() ? reader->open_member(n) : nullptr;
            if (s) {
                streams[next_id] = std::move(s);
                out = done();
                out.u32(next_id++);
            } else if (in.ok()) {
                out = failed(errno, reader->reason);
            }
        } else if (op == HelperOp::Read) {
            MemberStream* s = stream(in.u32());
            // Both fields are read before the stream is checked. std::min caps the size at
            // kMostRead: a request for 10 MiB reads 4 MiB.
            const uint32_t most = std::min(in.u32(), kMostRead);
            if (s && in.ok()) {
                buffer.resize(most);
                const int64_t r = s->read(buffer.data(), most);
                if (r >= 0) {
                    // buffer is reused across reads and cut to the bytes actually read. A read of
                    // 0 sends an empty text, which marks the end of the member.
                    buffer.resize(static_cast<size_t>(r));
                    out = done();
                    out.text(buffer);
                } else {
                    out = failed(errno);
                }
            }
        } else if (op == HelperOp::Seek) {
            MemberStream* s = stream(in.u32());
            const int64_t pos = in.i64();
            // Any seek failure is reported as ESPIPE, whatever errno says.
            if (s && in.ok()) out = s->seek(pos) ? done() : failed(ESPIPE);
        } else if (op == HelperOp::Rewind) {
            MemberStream* s = stream(in.u32());
            if (s && in.ok()) out = s->rewind() ? done() : failed(errno);
        } else if (op == HelperOp::Close) {
            // Closing an unknown id still succeeds.
            streams.erase(in.u32());
            out = done();
        } else if (op == HelperOp::Test) {
            std::vector<std::string> failures;
            reader->test(members, &failures);
            out = done();
            out.u32(static_cast<uint32_t>(failures.size()));
            for (const std::string& f : failures)
                out.text(f);
        }
        // If the reply cannot be sent, the client is gone and the helper ends.
        if (!helper_send(fd, out)) return;
    }
}

} // namespace tp::fs
