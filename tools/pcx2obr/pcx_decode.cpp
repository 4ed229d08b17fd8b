#include "tools/pcx2obr/pcx_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pcx2obr {

namespace {
uint16_t word(std::span<const uint8_t, kPcxHeaderSize> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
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

inline void fill8(uint8_t* at, uint64_t bytes) { std::memcpy(at, &bytes, 8); }

// The first `count` (at most 8) of eight bytes set to `value`, the others kept: short
// runs near a row's end without a call.
void fillShort(uint8_t* at, uint8_t value, uint32_t count) {
    uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const uint64_t mask = count == 8 ? ~0ull : (uint64_t(1) << (8 * count)) - 1;
    bytes = (kEachByte * value & mask) | (bytes & ~mask);
    std::memcpy(at, &bytes, 8);
}

// Bit i set where byte i of 64 is 192 or more.
inline uint64_t highBytes64(const uint8_t* in) {
    uint64_t high = 0;
    for (int k = 0; k < 8; ++k) {
        uint64_t bytes;
        std::memcpy(&bytes, in + 8 * k, 8);
        const uint64_t top = bytes & bytes << 1 & 0x8080808080808080ull;
        high |= uint64_t((top >> 7) * 0x0102040810204080ull >> 56) << (8 * k);
    }
    return high;
}

// Of 64 bytes that begin with a literal or a run, the bits of the bytes that are a
// run's value: each byte >= 192 that is not itself a value is a count and takes the
// next byte. A count byte in a row of them takes every other place from where the row
// begins, so rows that begin on an odd place are moved to even ones by adding them to
// themselves at their first bit, and the even places then flipped back.
inline uint64_t runValues(uint64_t high) {
    const uint64_t even = 0x5555555555555555ull;
    const uint64_t follows = high << 1;
    const uint64_t oddStarts = high & ~even & ~follows;
    const uint64_t evenRows = oddStarts + high;
    return (even ^ evenRows << 1) & follows;
}

// How far a literal or run moves on in the row, for each first byte: a literal one, a
// run its count; a run longer than the two stores that every one gets is marked by far
// more than any row holds.
constexpr uint32_t kLongRun = 1u << 20;
constexpr std::array<uint32_t, 256> kStride = [] {
    std::array<uint32_t, 256> stride{};
    for (uint32_t b = 0; b < 256; ++b) stride[b] = b < 0xC0 ? 1 : b - 192 <= 16 ? b - 192 : kLongRun + b - 192;
    return stride;
}();

// How far the fast path may write: each literal or run is stored as sixteen bytes (a
// long run as more) that end before the row's last pixel, so that no run meets the
// line end there.
constexpr uint32_t kRowSlack = 17;

}  // namespace

std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels;
    decodePcxPixels(header, data, pixels);
    return pixels;
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, std::vector<uint8_t>& pixels) {
    pixels.resize(size_t(header.width()) * header.height());
    return decodePcxPixels(header, data, pixels.data());
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, uint8_t* pixels) {
    const uint32_t width = header.width(), height = header.height(), perLine = header.bytesPerLine;
    // Lines shorter than the picture leave pixels that no byte reaches.
    const size_t total = size_t(width) * height;
    if (perLine < width && total > 0) std::memset(pixels, 0, total);
    uint8_t* line = pixels;
    const uint8_t* in = data.data();
    const uint8_t* const end = in + data.size();
    // The fast path takes the literals and runs that start in 64 bytes at once, while
    // the row has room for sixteen bytes more than it writes; what it writes past the
    // last pixel is written again by what follows in the row, or cleared when the
    // data end first. The ends of rows, long runs there and the data's last 64 bytes
    // go one at a time.
    const uint32_t fastEnd = std::min(width, perLine);
    const uint32_t limit = fastEnd >= kRowSlack ? fastEnd - kRowSlack : 0;
    uint32_t x = 0, y = 0;
    while (y < height && in < end) {
        if (x < limit && end - in > 64) {
            const uint64_t high = highBytes64(in);
            const uint64_t values = runValues(high);
            uint64_t starts = ~values;
            // Where the bytes after these begin: past a run whose count is the last.
            uint32_t next = 64 + uint32_t((high & ~values) >> 63);
            do {
                const uint32_t at = uint32_t(std::countr_zero(starts));
                starts &= starts - 1;
                // A byte that begins a literal or run is a run's count when >= 192.
                const uint32_t b = in[at];
                const uint32_t isRun = (b + 64) >> 8;
                const uint64_t fill = in[at + isRun] * kEachByte;
                fill8(line + x, fill);
                fill8(line + x + 8, fill);
                x += kStride[b];
                if (x >= limit) {  // a long run or the row's end near: rare
                    if (x >= kLongRun) {
                        const uint32_t count = b - 192u;
                        x -= kLongRun + count;
                        if (x + count > limit) {  // left to the one-at-a-time code
                            next = at;
                            break;
                        }
                        for (uint32_t k = 16; k < count; k += 8) fill8(line + x + k, fill);
                        x += count;
                    }
                    if (x >= limit) {
                        next = at + 1 + isRun;
                        break;
                    }
                }
            } while (starts != 0);
            in += next;
            if (next != 0) continue;  // else a long run at the row's end comes first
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
    }
    // Data that ended early leave 0 after the last pixel they gave.
    if (y < height && total > 0) {
        uint8_t* const from = line + std::min(x, width);
        std::memset(from, 0, size_t(pixels + total - from));
    }
    return y;
}

void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row) {
    const std::vector<uint8_t> pixels = decodePcxPixels(header, data);
    for (size_t at = 0; at < pixels.size(); at += header.width())
        row(std::span<const uint8_t>(pixels.data() + at, header.width()));
}

}  // namespace pcx2obr
