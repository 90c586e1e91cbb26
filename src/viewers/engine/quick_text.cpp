#include "viewers/engine/quick_text.h"

#include <vector>

#include "engine/catalogue.h"
#include "viewers/engine/hex_line.h"
#include "viewers/engine/text_test.h"

namespace tp::viewers {

namespace {

// The file's bytes from the start, fetched a block at a time as they are taken.
class BlockReader {
  public:
    explicit BlockReader(HexSource& source) : source_(source) {}
    // The next byte, or -1 at the end of the data or after a read error.
    int next() {
        if (at_ == buf_.size() && !fill()) return -1;
        return buf_[at_++];
    }
    // The next byte without taking it.
    int peek() {
        if (at_ == buf_.size() && !fill()) return -1;
        return buf_[at_];
    }
    // Makes sure the first `n` bytes are fetched (fewer at the end) and answers them.
    // Called before anything is taken.
    const std::vector<unsigned char>& first(size_t n) {
        while (buf_.size() < n && fill_more()) {
        }
        return buf_;
    }

  private:
    // Replaces the taken bytes with the next block.
    bool fill() {
        buf_.clear();
        at_ = 0;
        return fill_more();
    }
    // Appends the next block.
    bool fill_more() {
        if (ended_) return false;
        const size_t had = buf_.size();
        buf_.resize(had + kQuickBlock);
        const int64_t got = source_.read_at(offset_, buf_.data() + had, kQuickBlock);
        buf_.resize(had + static_cast<size_t>(got > 0 ? got : 0));
        if (got > 0) offset_ += static_cast<uint64_t>(got);
        if (got < static_cast<int64_t>(kQuickBlock)) ended_ = true; // read_at reads on to the end
        return got > 0;
    }

    HexSource& source_;
    std::vector<unsigned char> buf_;
    size_t at_ = 0;
    uint64_t offset_ = 0;
    bool ended_ = false;
};

constexpr int kEnd = -1;
constexpr int kSubstitute = 0x1A; // ends the text
constexpr int kInvalid = 0x80;    // a byte or unit that is no character: shown as "."

// The characters of the text: UTF-8 (an invalid byte is a character of its own) or UTF-16LE (a
// surrogate pair is one character, a lone surrogate one too).
class CharReader {
  public:
    CharReader(BlockReader& in, bool utf16) : in_(in), utf16_(utf16) {}
    // The next character's code (any code above 126 stands for what is not ASCII), or kEnd.
    int next() { return utf16_ ? next_utf16() : next_utf8(); }
    // Takes the next character when it is LF (the second half of CR LF).
    void take_lf() {
        if (utf16_ ? peek_unit() == '\n' : in_.peek() == '\n') next();
    }

  private:
    int next_utf8() {
        const int b = in_.next();
        if (b < 0x80) return b;
        const int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        for (int i = 0; i < more; ++i) {
            const int c = in_.peek();
            if (c < 0x80 || c > 0xBF) break; // the sequence breaks off here
            in_.next();
        }
        return kInvalid;
    }
    int unit() {
        if (pending_ != kNone) {
            const int u = pending_;
            pending_ = kNone;
            return u;
        }
        const int lo = in_.next();
        if (lo < 0) return kEnd;
        const int hi = in_.next();
        return hi < 0 ? kInvalid : lo | hi << 8; // an odd last byte
    }
    int peek_unit() {
        if (pending_ == kNone) pending_ = unit();
        return pending_;
    }
    int next_utf16() {
        const int u = unit();
        if (u >= 0xD800 && u <= 0xDBFF) {
            const int second = peek_unit();
            if (second >= 0xDC00 && second <= 0xDFFF) unit();
            return kInvalid;
        }
        return u >= 0xDC00 && u <= 0xDFFF ? kInvalid : u;
    }

    static constexpr int kNone = -2;
    BlockReader& in_;
    bool utf16_;
    int pending_ = kNone;
};

char shown(int c) {
    return c > 126 || c == '`' || c == 0 ? '.' : static_cast<char>(c);
}

void cut_line_ends(std::string* text) {
    while (!text->empty() && (text->back() == '\r' || text->back() == '\n'))
        text->pop_back();
}

std::string text_rows(CharReader& in, int rows, int columns) {
    std::string out;
    int row = 0, column = 0;
    for (int c = in.next(); c != kEnd && c != kSubstitute && row < rows; c = in.next()) {
        if (c == '\r' || c == '\n') {
            if (c == '\r') in.take_lf(); // CR LF is one line end
            out += "\r\n";
            ++row;
            column = 0;
        } else {
            if (column == columns) {
                out += "\r\n"; // the line goes on in the next row
                if (++row == rows) break;
                column = 0;
            }
            out += shown(c);
            ++column;
        }
    }
    return out;
}

std::string hex_rows(BlockReader& in, int rows) {
    std::string out;
    unsigned char bytes[kHexBytesPerLine];
    char line[kHexLineMax];
    for (uint64_t r = 0; r < static_cast<uint64_t>(rows); ++r) {
        size_t n = 0;
        for (int b; n < kHexBytesPerLine && (b = in.next()) >= 0;)
            bytes[n++] = static_cast<unsigned char>(b);
        if (n == 0) break;
        const size_t len = format_hex_line(r * kHexBytesPerLine, bytes, n, line);
        for (size_t i = 0; i < len; ++i)
            out += shown(static_cast<unsigned char>(line[i]));
        out += "\r\n";
        if (n < kHexBytesPerLine) break;
    }
    return out;
}

} // namespace

std::string quick_text_fill(HexSource& source, int rows, int columns) {
    if (rows <= 0 || columns <= 0) return {};
    BlockReader in(source);
    const std::vector<unsigned char>& head = in.first(kTextTestBlock);
    const size_t n = std::min(head.size(), kTextTestBlock);
    // An empty file is shown as not text here (the viewers offer it to the text viewer).
    const bool text = n > 0 && is_text_block(head.data(), n);
    std::string out;
    if (text) {
        const bool utf16 = n >= 2 && head[0] == 0xFF && head[1] == 0xFE;
        if (utf16) {
            in.next();
            in.next();
        }
        CharReader chars(in, utf16);
        out = text_rows(chars, rows, columns);
    } else {
        out = hex_rows(in, rows);
    }
    cut_line_ends(&out);
    return out;
}

wxString quick_item_message(int kind, const wxString& name) {
    const wxString form = engine::list_element(engine::catalogue_text(engine::kMsgQuickViewItems), kind);
    return form.Contains("%s") ? wxString::Format(form, name) : form;
}

} // namespace tp::viewers
