// The ARJ format, after its published description: the basic header of each member and the
// decoders of methods 1 to 3 (LZ77 with Huffman-coded blocks) and 4 (the fast method).
// Bytes only: the arj driver reads the archive and feeds these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tp::fs::arj {

inline constexpr uint16_t kHeaderId = 0xEA60;
inline constexpr size_t kHeaderSizeMax = 2600;
inline constexpr size_t kDictSize = 26624; // 0x6800: the decoders' window and output chunk

enum : uint8_t { kHostMsdos = 0, kHostUnix = 2 };
enum : uint8_t { kTypeBinary = 0, kTypeText = 1, kTypeComment = 2, kTypeFolder = 3, kTypeLabel = 4 };
enum : uint8_t { kFlagGarbled = 0x01 }; // encrypted

struct Header {
    uint8_t first_size = 0; // offset of the name in the basic header
    uint8_t version = 0;
    uint8_t min_version = 0;
    uint8_t host_os = 0;
    uint8_t flags = 0;
    uint8_t method = 0;
    uint8_t file_type = 0;
    uint32_t time_stamp = 0; // DOS date and time; seconds since 1970 for host 2
    uint32_t compressed_size = 0;
    uint32_t original_size = 0;
    uint32_t file_crc = 0;
    uint16_t entry_pos = 0;
    uint16_t file_mode = 0;
    uint16_t host_data = 0;
    std::string name;    // as stored (top bit cleared for hosts other than 2)
    std::string comment; // likewise
};

// Decodes a basic header (its CRC already checked). False when it is too short for its fields
// or its sizes do not fit in 31 bits ("Header CRC error!" in the reader's words).
bool parse_header(const unsigned char* data, size_t size, Header* out);

// Decodes the data of one member packed with method 1, 2, 3 or 4. The packed bytes come from
// `source` (at most `packed_size` of them are asked for; past them the decoder reads zeros);
// the output is produced in chunks of at most kDictSize bytes, `original_size` in all.
class Decoder {
  public:
    using Source = size_t (*)(void* user, unsigned char* buf, size_t n);
    Decoder(int method, uint64_t packed_size, uint64_t original_size, Source source, void* user);

    // Decodes the next chunk: answers its length and points *data at it (valid until the next
    // call); 0 at the end; -1 when the data is damaged (error() says how).
    int64_t next(const unsigned char** data);
    // "Bad file data" after a damaged table or reference, empty otherwise.
    const std::string& error() const { return error_; }

  private:
    void fill_bits(int n);
    unsigned get_bits(int n);
    bool make_table(int nchar, const uint8_t* bitlen, int tablebits, uint16_t* table, size_t table_size);
    bool read_pt_len(int nn, int nbit, int i_special);
    bool read_c_len();
    int decode_c();
    int decode_p();
    unsigned get_bit_f();
    unsigned get_bits_f(int n);
    int decode_len_f();
    int decode_ptr_f();
    int fail();
    int64_t emit(size_t n);

    int method_;
    uint64_t packed_left_;
    uint64_t original_;
    uint64_t count_ = 0;   // bytes decoded, counting whole matches
    uint64_t emitted_ = 0; // bytes handed out
    Source source_;
    void* user_;
    std::vector<unsigned char> in_;
    size_t in_pos_ = 0, in_len_ = 0;

    std::vector<unsigned char> text_;
    size_t r_ = 0;
    size_t match_left_ = 0, match_pos_ = 0;

    uint16_t bitbuf_ = 0;
    unsigned subbitbuf_ = 0;
    int bitcount_ = 0;
    unsigned blocksize_ = 0;
    uint16_t getbuf_ = 0; // the fast method's own bit reservoir
    int getlen_ = 0;

    std::vector<uint8_t> c_len_, pt_len_;
    std::vector<uint16_t> c_table_, pt_table_, left_, right_;
    std::string error_;
};

} // namespace tp::fs::arj
