/*
 * Provides the helpers the CP/M tests share. They cover byte file I/O and seeded random data, and
 * wrappers that run the cpmtools and libdsk programs with added ROMDOS definitions. Parsers turn
 * peer and CpmFs listings into comparable name sets, a builder makes extended DSK images with a
 * chosen geometry and sector ids, and short paths mount, write, read and reload a CpmFs. Every
 * peer call goes through peer(), which relies on the folder that peer_dir prepares on first use.
 */
#include "fs/cpm/dsk_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <sstream>

#include "support/test_env.h"

namespace tp::test::dsk {

using namespace tp::fs::cpm;

std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::string s = read_file(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    write_file(p, std::string(bytes.begin(), bytes.end()));
}

// A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one mt19937
// output.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = uint8_t(gen());
    return out;
}

namespace {

// libdsk and cpmtools describe the ROMDOS formats nowhere: a folder with a .libdskrc (found
// through HOME) and a diskdefs file (found in the working folder) teaches them.
const char kLibdskrc[] = R"([romdosd1]
description = ROMDOS D1
sidedness = alt
cylinders = 80
heads = 2
secsize = 512
sectors = 9
secbase = 1

[romdosd2]
description = ROMDOS D2
sidedness = alt
cylinders = 80
heads = 2
secsize = 512
sectors = 9
secbase = 33

[romdosd40]
description = ROMDOS D40
sidedness = alt
cylinders = 40
heads = 2
secsize = 512
sectors = 9
secbase = 81
)";

const char kDiskdefs[] = R"(
diskdef romdosd1
  seclen 512
  tracks 160
  sectrk 9
  blocksize 2048
  maxdir 128
  skew 1
  boottrk 0
  os 2.2
  libdsk:format romdosd1
end

diskdef romdosd2
  seclen 512
  tracks 160
  sectrk 9
  blocksize 2048
  maxdir 256
  skew 1
  boottrk 0
  os 2.2
  libdsk:format romdosd2
end

diskdef romdosd40
  seclen 512
  tracks 80
  sectrk 9
  blocksize 2048
  maxdir 64
  skew 1
  boottrk 0
  os 2.2
  libdsk:format romdosd40
end
)";

// The folder lives in a static TempDir, and both files are written on the first call only. The
// system diskdefs comes first, so the stock formats stay available next to the added ones.
const std::filesystem::path& peer_dir() {
    static TempDir dir;
    static bool made = false;
    if (!made) {
        write_file(dir / ".libdskrc", kLibdskrc);
        write_file(dir / "diskdefs", read_file("/etc/cpmtools/diskdefs") + kDiskdefs);
        made = true;
    }
    return dir.path();
}

} // namespace

RunResult peer(std::vector<std::string> argv) {
    // env sets HOME so that libdsk finds .libdskrc, and peer_dir is also the working folder, where
    // cpmtools reads diskdefs.
    argv.insert(argv.begin(), {"env", "HOME=" + peer_dir().string()});
    return run(argv, peer_dir().string());
}

bool format_image(const std::filesystem::path& image, const std::string& format, bool extended) {
    return peer({"dskform", "-type", extended ? "edsk" : "dsk", "-format", format, image.string()}).status == 0;
}

bool cpm_put(const std::filesystem::path& image, const std::string& format, const std::filesystem::path& local,
             const std::string& target) {
    return peer({"cpmcp", "-f", format, image.string(), local.string(), target}).status == 0;
}

std::string cpm_get(const std::filesystem::path& image, const std::string& format, const std::string& name) {
    // The output file is removed before and after the copy, so a failed copy cannot return stale
    // data. A failing cpmcp returns an empty string, the same as an empty file.
    std::filesystem::path out = image.parent_path() / "cpm_get.out";
    std::filesystem::remove(out);
    if (peer({"cpmcp", "-f", format, image.string(), name, out.string()}).status != 0) return {};
    std::string data = read_file(out);
    std::filesystem::remove(out);
    return data;
}

std::set<std::string> cpm_list(const std::filesystem::path& image, const std::string& format) {
    std::set<std::string> names;
    RunResult r = peer({"cpmls", "-f", format, image.string()});
    std::istringstream in(r.out);
    std::string line;
    int user = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // cpmls heads each user area with a line such as "3:". stoi reads the number before the
        // colon, and the names that follow are upper-cased with a "3/" prefix to match
        // listed_name.
        if (line.back() == ':') {
            user = std::stoi(line);
            continue;
        }
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
        names.insert(user == 0 ? line : std::to_string(user) + "/" + line);
    }
    return names;
}

std::set<std::string> our_list(const CpmFs& fs) {
    std::set<std::string> names;
    for (auto& f : fs.files())
        if (!f->system_tracks) names.insert(f->listed_name());
    return names;
}

std::vector<uint8_t> blank_image(int tracks, int sides, const std::vector<uint8_t>& ids) {
    // Each track record is a 256-byte header plus 512 bytes per id: nine ids give 4864 bytes,
    // which the size table stores as 0x13.
    const size_t track_size = 256 + ids.size() * 512;
    std::vector<uint8_t> bytes(256, 0);
    // Writes the 34-byte extended signature followed by "test" as the creator.
    std::memcpy(bytes.data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\ntest", 38);
    bytes[48] = uint8_t(tracks);
    bytes[49] = uint8_t(sides);
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < sides; ++s) {
            // The size-table index runs by track, then side, the same order in which records are
            // appended.
            bytes[52 + t * sides + s] = uint8_t(track_size / 256);
            size_t start = bytes.size();
            bytes.resize(start + track_size, 0xE5);
            uint8_t* h = &bytes[start];
            std::memset(h, 0, 256);
            std::memcpy(h, "Track-Info\r\n", 12);
            // Byte 20 and each sector's size byte hold 2, which matches the 512 bytes stored per
            // sector. Byte 21 is the sector count, and byte 23 is 0xE5, the same value the data is
            // filled with.
            h[16] = uint8_t(t), h[17] = uint8_t(s), h[20] = 2, h[21] = uint8_t(ids.size()), h[22] = 0x4E,
            h[23] = 0xE5;
            for (size_t i = 0; i < ids.size(); ++i) {
                uint8_t* info = h + 24 + 8 * i;
                // Bytes 6-7 of each info entry hold 0x0200, the 512-byte data length,
                // little-endian.
                info[0] = uint8_t(t), info[1] = uint8_t(s), info[2] = ids[i], info[3] = 2, info[7] = 2;
            }
        }
    return bytes;
}

std::unique_ptr<CpmFs> mount(std::vector<uint8_t> bytes, bool read_only) {
    auto image = DskImage::load(std::move(bytes));
    if (!image) return nullptr;
    return std::make_unique<CpmFs>(std::move(image), read_only);
}

// Returns -1 with the errno left by create or write; otherwise returns what finish returns, so a
// failure at finish also shows.
int put(CpmFs& fs, const std::string& path, const std::string& data, uint32_t attributes) {
    CpmFile* f = fs.create(path, attributes);
    if (!f) return -1;
    CpmWriter w(fs, *f);
    if (w.write(reinterpret_cast<const uint8_t*>(data.data()), data.size()) < 0) return -1;
    return w.finish();
}

std::string get(CpmFs& fs, const std::string& path) {
    CpmFile* f = fs.find(path);
    if (!f) return "<missing>";
    CpmReader r(fs, *f);
    // Sizes the buffer from the reader and shrinks it to what read returns. The sentinel strings
    // keep failures comparable in EXPECT_EQ.
    std::string out(size_t(r.size()), '\0');
    int64_t n = r.read(0, reinterpret_cast<uint8_t*>(out.data()), out.size());
    if (n < 0) return "<error>";
    out.resize(size_t(n));
    return out;
}

std::unique_ptr<CpmFs> reload(CpmFs& fs) {
    // Round-trips through save_extended and load, so the new CpmFs sees only what the image bytes
    // hold.
    return mount(fs.image().save_extended("test"));
}

} // namespace tp::test::dsk
