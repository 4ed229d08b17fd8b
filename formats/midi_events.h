// The MIDI event stream shared by CMF music and standard MIDI files: the data bytes
// of a channel message and a cursor over variable-length numbers and data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

// Data bytes after a channel message's status byte.
inline int channelDataLength(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
    }
}

class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> b, size_t pos = 0) : bytes_(b), pos_(pos) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool byte(uint8_t& v) {
        if (pos_ >= bytes_.size()) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool peek(uint8_t& v) const {
        if (pos_ >= bytes_.size()) return false;
        v = bytes_[pos_];
        return true;
    }
    // At most four bytes, as MIDI and CMF write them.
    bool variableLength(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    // Appends the next `count` bytes.
    bool copy(std::vector<uint8_t>& out, uint32_t count) {
        if (bytes_.size() - pos_ < count) return false;
        out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(pos_), bytes_.begin() + std::ptrdiff_t(pos_ + count));
        pos_ += count;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_;
};

}  // namespace formats
