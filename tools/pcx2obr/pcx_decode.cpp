#include "tools/pcx2obr/pcx_decode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pcx2obr {

namespace {
uint16_t word(std::span<const uint8_t, kPcxHeaderSize> b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
}  // namespace

PcxHeader decodePcxHeader(std::span<const uint8_t, kPcxHeaderSize> header) {
    return {word(header, 8), word(header, 10), word(header, 66), word(header, 4), word(header, 6)};
}

std::optional<PcxPalette> pcxPalette(std::span<const uint8_t> file) {
    if (file.size() < kPcxPaletteTrailer) return std::nullopt;
    auto trailer = file.subspan(file.size() - kPcxPaletteTrailer);
    if (trailer[0] != 12) return std::nullopt;
    PcxPalette palette;
    std::copy(trailer.begin() + 1, trailer.end(), palette.begin());
    return palette;
}

PcxPalette dacTable(const PcxPalette& palette) {
    PcxPalette table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(palette[i] >> 2);
    return table;
}

std::string sizeRefusal(const PcxHeader& header, uint64_t dataBytes) {
    uint64_t capacity = dataBytes / 2 * 63 + dataBytes % 2;
    uint64_t needed = uint64_t(header.height()) * std::max<uint32_t>(header.width(), header.bytesPerLine);
    if (needed <= capacity) return {};
    return "its " + std::to_string(dataBytes) + " bytes of data cannot fill the " + std::to_string(header.width()) +
           " x " + std::to_string(header.height()) + " pixels it states";
}

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;  // times a byte: that byte eight times

// The first `count` (at most 8) of eight bytes set to `value`, the others kept: short
// runs, mostly the single pixels of colours 192..255, without a call.
void fillShort(uint8_t* at, uint8_t value, uint32_t count) {
    uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const uint64_t mask = count == 8 ? ~0ull : (uint64_t(1) << (8 * count)) - 1;
    bytes = (kEachByte * value & mask) | (bytes & ~mask);
    std::memcpy(at, &bytes, 8);
}

// Eight bytes of data at a time, for detailed pictures, where literal pixels and
// short runs alternate at random: which bytes are a run's count byte, its value or a
// literal depends only on where the bytes >= 192 lie, so one table look per eight
// bytes gives their literals and runs, which are then written without a branch.
// Taken when every run among them is at most 8 long and all fit in the row.
struct Window {
    uint64_t countBytes = 0;  // 0xFF where a run's count byte lies
    uint64_t literalOnes = 0; // 0x01 where a literal lies
    uint8_t consumed = 0;     // bytes of whole literals and runs (a count byte in the last place is left)
    uint8_t literals = 0;
    // Per literal or run, in order: the shifts to its pixel byte and to its count (a
    // literal's own byte, which counts one); past the last, to a byte that counts none.
    uint8_t valueShift[8] = {};
    uint8_t countShift[8] = {};
};

constexpr std::array<Window, 256> makeWindows() {
    std::array<Window, 256> table{};
    for (int high = 0; high < 256; ++high) {  // bit i: byte i is >= 192
        Window& w = table[size_t(high)];
        int at = 0, tokens = 0, none = 7;
        while (at < 8) {
            if (high >> at & 1) {
                if (at == 7) break;
                w.countBytes |= uint64_t(0xFF) << (8 * at);
                w.valueShift[tokens] = uint8_t(8 * (at + 1));
                w.countShift[tokens++] = uint8_t(8 * at);
                none = at + 1;  // a run's value byte counts none
                at += 2;
            } else {
                w.literalOnes |= uint64_t(1) << (8 * at);
                w.valueShift[tokens] = uint8_t(8 * at);
                w.countShift[tokens++] = uint8_t(8 * at);
                ++w.literals;
                at += 1;
            }
        }
        for (; tokens < 8; ++tokens) w.valueShift[tokens] = w.countShift[tokens] = uint8_t(8 * none);
        w.consumed = uint8_t(at);
    }
    return table;
}
constexpr std::array<Window, 256> kWindows = makeWindows();

// Bit i set where byte i of `bytes` (little-endian) is 192 or more.
inline unsigned highBytes(uint64_t bytes) {
    const uint64_t top = bytes & bytes << 1 & 0x8080808080808080ull;
    return unsigned((top >> 7) * 0x0102040810204080ull >> 56);
}

}  // namespace

std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels;
    decodePcxPixels(header, data, pixels);
    return pixels;
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, std::vector<uint8_t>& pixels) {
    const uint32_t width = header.width(), height = header.height(), perLine = header.bytesPerLine;
    pixels.assign(size_t(width) * height, 0);
    uint8_t* line = pixels.data();
    const uint8_t* in = data.data();
    const uint8_t* const end = in + data.size();
    // The eight-byte path writes eight pixels for each literal or run and moves on by
    // its length, inside the row; what it wrote past the last is written again by what
    // follows, or put back to 0 when the data end first.
    const uint32_t fastEnd = std::min(width, perLine);
    uint32_t x = 0, y = 0, dirtyEnd = 0;
    while (y < height && in < end) {
        if (end - in >= 8 && x + 16 <= fastEnd) {
            uint64_t bytes;
            std::memcpy(&bytes, in, 8);
            const Window& w = kWindows[highBytes(bytes)];
            const uint64_t counts = (bytes ^ 0xC0 * kEachByte) & w.countBytes;  // run lengths, 0..63
            const bool short8 = (((counts + 0x77 * kEachByte) | counts) & 0x80 * kEachByte) == 0;
            const uint32_t pixels = w.literals + uint32_t(counts * kEachByte >> 56);
            if (short8 && x + pixels + 8 <= fastEnd) {
                const uint64_t perByte = counts | w.literalOnes;
                for (int k = 0; k < 8; ++k) {
                    const uint64_t fill = (bytes >> w.valueShift[k] & 0xFF) * kEachByte;
                    std::memcpy(line + x, &fill, 8);
                    x += uint32_t(perByte >> w.countShift[k] & 0xFF);
                }
                dirtyEnd = x + 8;
                in += w.consumed;
                continue;
            }
        }
        const uint8_t b = *in++;
        if (b < 0xC0) {
            if (x < width) line[x] = b;
            if (++x < perLine) continue;
        } else {
            const uint32_t count = b - 192u;
            if (in == end) break;  // a run without its value byte
            const uint8_t value = *in++;
            if (count <= 8 && x + 8 <= width) fillShort(line + x, value, count);
            else if (x < width) std::memset(line + x, value, std::min(count, width - x));
            x += count;
            if (x < perLine) continue;
        }
        x = 0;
        ++y;
        line += width;
        dirtyEnd = 0;
    }
    if (y < height && dirtyEnd > x) std::memset(line + x, 0, dirtyEnd - x);
    // Data that ended early leave 0 in the partial row and every row after it.
    return y;
}

void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row) {
    const std::vector<uint8_t> pixels = decodePcxPixels(header, data);
    for (size_t at = 0; at < pixels.size(); at += header.width())
        row(std::span<const uint8_t>(pixels.data() + at, header.width()));
}

}  // namespace pcx2obr
