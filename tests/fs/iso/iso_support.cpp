/*
 * Implements the shared test helpers: source trees made on disk, and any tree read back into a map
 * from path to content. It also covers images opened through the driver layer, images packed
 * through the iso class, plain images rewrapped as raw sectors, and peer tools run to extract
 * images. Every map uses the same keys, with folders as "path/" mapping to "". So tree_diff can
 * compare a source tree, a peer's extraction and the driver's view of an image directly.
 */
#include "iso_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fs/classes.h"
#include "support/test_env.h"

namespace tp::fs::iso::test {

namespace fsys = std::filesystem;

// notes.txt (70000 bytes) spans 35 blocks of 2048 and big.bin (300003 bytes) spans 147, so reads
// must cross many block boundaries. The deep path nests eleven folders below the root.
const TreeSpec kSampleTree = {
    {"readme", "hello\n"},
    {"report-2009.txt", "first report"},
    {"report-2010.txt", "second report"},
    {"my docs/notes.txt", std::string(70000, 'n')},
    {"my docs/empty.dat", ""},
    {"deep/a/b/c/d/e/f/g/h/i/j/leaf.bin", std::string(5000, '\x7F')},
    {"gr\xC3\xBC\xC3\x9F" "e/\xE2\x82\xAC" "uro.txt", "euro"},
    {"empty folder/", ""},
    {"big.bin", std::string(300000, 'b') + "end"},
};

void make_tree(const fsys::path& root, const TreeSpec& files) {
    fsys::create_directories(root);
    for (const auto& [path, content] : files) {
        fsys::path p = root / path;
        // The emptiness check keeps back() off an empty string. A trailing '/' creates only the
        // folder, and no file is written.
        if (!path.empty() && path.back() == '/') {
            fsys::create_directories(p);
            continue;
        }
        // Parents are created first, so a spec entry may name a file several folders deep without
        // listing those folders.
        fsys::create_directories(p.parent_path());
        tp::test::write_file(p, content);
    }
}

std::map<std::string, std::string> read_tree(const fsys::path& root) {
    std::map<std::string, std::string> out;
    // The traversal order does not matter because std::map sorts by path. Folders get a trailing
    // "/" so that empty ones still appear.
    for (auto it = fsys::recursive_directory_iterator(root); it != fsys::recursive_directory_iterator(); ++it) {
        std::string rel = fsys::relative(it->path(), root).string();
        if (it->is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = tp::test::read_file(it->path());
    }
    return out;
}

bool run_tool(const std::vector<std::string>& argv) {
    tp::test::RunResult r = tp::test::run(argv);
    // EXPECT rather than ASSERT lets the caller go on, so a failed extraction usually also shows
    // up as a tree difference.
    EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    return r.status == 0;
}

OpenImage::~OpenImage() {
    // The image reads through a stream over `file`, so the image is destroyed before the file is
    // closed. `root`, a member, is destroyed after this body, so the host driver outlives both.
    image.reset();
    file_close(&file);
}

std::unique_ptr<OpenImage> open_image(const fsys::path& path, bool prefer_joliet) {
    auto o = std::make_unique<OpenImage>();
    // The image is opened through this object's own root's host driver, which lives as long as the
    // returned object.
    o->file = o->root.host()->cls->open_file(o->root.host(), path.string(), kOpenProbe, nullptr);
    if (!o->file) return nullptr;
    o->image = IsoImage::open(io_over_file(o->file), o->file, prefer_joliet);
    if (!o->image) return nullptr;
    return o;
}

// Reports entries only in `got` as "unexpected", different contents as "differs" with both sizes,
// and entries only in `want` as "missing", in path order.
std::string tree_diff(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
    std::string out;
    for (const auto& [path, data] : got) {
        auto it = want.find(path);
        if (it == want.end())
            out += "unexpected " + path + "\n";
        else if (it->second != data)
            out += "differs " + path + " (" + std::to_string(data.size()) + " bytes, want " +
                   std::to_string(it->second.size()) + ")\n";
    }
    for (const auto& [path, data] : want)
        if (!got.count(path)) out += "missing " + path + "\n";
    return out;
}

std::map<std::string, std::string> image_tree(IsoImage& image) {
    std::map<std::string, std::string> out;
    const FSEntryTree& tree = image.tree();
    // Each node is visited by index. Folders are recorded as "path/". Files are read through a
    // Reader in chunks of at most 7000 bytes, a size that is not a multiple of 2048, so chunks
    // start and end mid-block.
    for (int32_t i = 0; i < int32_t(tree.size()); ++i) {
        std::string path = tree.path_of(i);
        if (tree.node(i).entry.is_directory()) {
            out[path + "/"] = "";
            continue;
        }
        IsoImage::Reader r(&image, i);
        std::string data(static_cast<size_t>(r.size()), '\0');
        size_t done = 0;
        while (done < data.size()) {
            int64_t n = r.read(data.data() + done, std::min<size_t>(data.size() - done, 7000));
            // A zero or negative read ends the loop early. The EXPECT below then flags the short
            // file and the truncated content is still stored.
            if (n <= 0) break;
            done += size_t(n);
        }
        EXPECT_EQ(done, data.size()) << path;
        out[path] = data;
    }
    return out;
}

// For example, with pitch 2352 and lead_in 2, the output starts with 4704 zero bytes, then one
// 2352-byte sector per 2048-byte block of the plain image.
void make_raw_image(const fsys::path& plain, const fsys::path& raw, int pitch, int lead_in) {
    std::string data = tp::test::read_file(plain);
    std::ofstream out(raw, std::ios::binary | std::ios::trunc);
    std::string lead(size_t(lead_in) * size_t(pitch), '\0');
    out.write(lead.data(), std::streamsize(lead.size()));
    // A 4096-byte plain image gives two sectors, s = 0 and 1. A final partial block would also get
    // a sector, padded by the resize below.
    for (size_t s = 0; s * 2048 < data.size(); ++s) {
        std::string sector;
        if (pitch == 2048) {
            // plain sectors
        } else if (pitch == 2352) {
            sector = std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
            sector += std::string("\x00\x02\x00\x01", 4); // address and mode 1
        } else {
            sector = std::string(8, '\x08'); // mode 2 form 1 subheader
        }
        sector += data.substr(s * 2048, 2048);
        // For 2352 the data follows 16 header bytes, leaving 288 bytes to fill. For 2336 it
        // follows the 8-byte subheader, leaving 280. For 2048 the resize only pads a short final
        // block.
        sector.resize(size_t(pitch), '\x55'); // error-correction bytes, never to be read as data
        out.write(sector.data(), std::streamsize(sector.size()));
    }
}

int pack_image(const fsys::path& source, const fsys::path& image, const IsoPackSettings& settings,
               FSCopyParams* params) {
    // A private root keeps the pack independent of the caller's root. The source is listed before
    // the image is mounted for writing with the serialized settings.
    tp::test::ScopedRoot root;
    FSDriver* host = root.host();
    FSTreeList list;
    if (list_tree(host, source.string(), &list) != 0) return -1;
    FSDriver* d = kIsoClass.mount_path(&root.root, host, image.string(), kOpenNew, iso_pack_argument(settings));
    if (!d) return -1;
    int rc = d->cls->pack(d, host, source.string(), &list, params);
    // errno is saved around driver_release because callers check it after a failed pack.
    int err = errno;
    driver_release(&d);
    errno = err;
    return rc;
}

std::map<std::string, std::string> extracted_by_bsdtar(const fsys::path& image, const fsys::path& dir) {
    fsys::create_directories(dir);
    // bsdtar's -C changes into `dir`, which has to exist, so it is created first.
    run_tool({"bsdtar", "-xf", image.string(), "-C", dir.string()});
    return read_tree(dir);
}

std::map<std::string, std::string> extracted_by_xorriso(const fsys::path& image, const fsys::path& dir) {
    run_tool({"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/", dir.string()});
    return read_tree(dir);
}

} // namespace tp::fs::iso::test
