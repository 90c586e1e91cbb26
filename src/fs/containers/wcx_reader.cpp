// The helper's reader of plug-in archives: the packer plug-ins the program loaded, loaded again
// here by path and asked in the same order (wcx_plugin.h). Members are extracted; the plug-in's
// own test runs for `test`.
#include <cerrno>
#include <climits>
#include <cstring>

#include "fs/containers/library_reader.h"
#include "fs/containers/wcx_plugin.h"

namespace tp::fs {

namespace {

class WcxReader final : public LibraryReader {
  public:
    std::vector<WcxPluginPtr> plugins;
    std::unique_ptr<WcxArchive> archive; // declared after the plug-ins: it goes first

    int extract(int64_t n, const std::string& target, FSEntry* entry) override {
        if (n < 0 || n > INT32_MAX) {
            errno = ENOENT;
            return -1;
        }
        return archive->extract(static_cast<int>(n), target, entry);
    }

    void test(const std::vector<LibraryMember>&, std::vector<std::string>* failures) override {
        if (archive->test(failures) != 0 && failures->empty())
            failures->push_back(std::string(": cannot be read to its end (") + std::strerror(errno) + ")");
    }
};

} // namespace

std::unique_ptr<LibraryReader> open_wcx_reader(const std::string& path,
                                               const std::vector<std::string>& plugins, bool streaming,
                                               std::vector<LibraryMember>* members) {
    wcx_set_streaming(streaming);
    auto reader = std::make_unique<WcxReader>();
    std::vector<WcxPlugin*> list;
    for (const std::string& p : plugins) {
        if (WcxPluginPtr loaded = wcx_load_plugin(p)) {
            list.push_back(loaded.get());
            reader->plugins.push_back(std::move(loaded));
        }
    }
    reader->archive = WcxArchive::open(path, list);
    std::vector<FSEntry> entries;
    if (!reader->archive || reader->archive->list(&entries) != 0) return nullptr;
    for (FSEntry& e : entries)
        members->push_back({std::move(e), {}});
    return reader;
}

} // namespace tp::fs
