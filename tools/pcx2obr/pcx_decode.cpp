#include "tools/pcx2obr/pcx_decode.h"

#include <algorithm>
#include <cstring>

namespace pcx2obr {

namespace {
uint16_t word(std::span<const uint8_t, kPcxHeaderSize> b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
}  // namespace

PcxHeader decodePcxHeader(std::span<const uint8_t, kPcxHeaderSize> header) {
    return {word(header, 8), word(header, 10), word(header, 66)};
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

// The first `count` (at most 8) of eight bytes set to `value`, the others kept: short
// runs, mostly the single pixels of colours 192..255, without a call.
void fillShort(uint8_t* at, uint8_t value, uint32_t count) {
    uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const uint64_t mask = count == 8 ? ~0ull : (uint64_t(1) << (8 * count)) - 1;
    bytes = (0x0101010101010101ull * value & mask) | (bytes & ~mask);
    std::memcpy(at, &bytes, 8);
}

}  // namespace

std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels;
    decodePcxPixels(header, data, pixels);
    return pixels;
}

void decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, std::vector<uint8_t>& pixels) {
    const uint32_t width = header.width(), height = header.height(), perLine = header.bytesPerLine;
    pixels.assign(size_t(width) * height, 0);
    uint8_t* line = pixels.data();
    const uint8_t* in = data.data();
    const uint8_t* const end = in + data.size();
    uint32_t x = 0, y = 0;
    while (y < height && in < end) {
        const uint8_t b = *in++;
        if (b < 0xC0) {
            // A literal pixel: the common case of detailed pictures.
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
    // Data that ended early leave 0 in the partial row and every row after it.
}

void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row) {
    const std::vector<uint8_t> pixels = decodePcxPixels(header, data);
    for (size_t at = 0; at < pixels.size(); at += header.width())
        row(std::span<const uint8_t>(pixels.data() + at, header.width()));
}

}  // namespace pcx2obr
