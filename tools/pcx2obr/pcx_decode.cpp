#include "tools/pcx2obr/pcx_decode.h"

#include <algorithm>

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

void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row) {
    const uint32_t width = header.width();
    std::vector<uint8_t> line(width, 0);
    uint32_t y = 0;
    uint32_t x = 0;
    size_t i = 0;
    while (y < header.height() && i < data.size()) {
        uint8_t b = data[i++];
        uint32_t count = 1;
        uint8_t value = b;
        if ((b & 0xC0) == 0xC0) {
            count = b - 192u;
            if (i == data.size()) break;  // a run without its value byte
            value = data[i++];
        }
        if (x < width) std::fill_n(line.begin() + x, std::min(count, width - x), value);
        x += count;
        if (x >= header.bytesPerLine) {
            row(line);
            std::fill(line.begin(), line.end(), 0);
            x = 0;
            ++y;
        }
    }
    // Data ended early: the partial row and every row after it keep 0 where nothing was decoded.
    for (; y < header.height(); ++y) {
        row(line);
        std::fill(line.begin(), line.end(), 0);
    }
}

std::string sizeRefusal(const PcxHeader& header, uint64_t dataBytes) {
    uint64_t capacity = dataBytes / 2 * 63 + dataBytes % 2;
    uint64_t needed = uint64_t(header.height()) * std::max<uint32_t>(header.width(), header.bytesPerLine);
    if (needed <= capacity) return {};
    return "its " + std::to_string(dataBytes) + " bytes of data cannot fill the " + std::to_string(header.width()) +
           " x " + std::to_string(header.height()) + " pixels it states";
}

std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(header.width()) * header.height());
    decodePcxRows(header, data, [&pixels](std::span<const uint8_t> r) {
        pixels.insert(pixels.end(), r.begin(), r.end());
    });
    return pixels;
}

}  // namespace pcx2obr
