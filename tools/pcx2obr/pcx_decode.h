// The PCX subset pcx2obr reads: 8-bit single-plane pictures. Of the header only the
// window (Xmin, Ymin, Xmax, Ymax) and the bytes per line are taken; the picture is the
// window's size, wherever the window stands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pcx2obr {

inline constexpr uint32_t kPcxHeaderSize = 128;
inline constexpr uint32_t kPcxPaletteSize = 768;
// The marker byte 12 stands this far before the end, the 768 palette bytes after it.
inline constexpr uint32_t kPcxPaletteTrailer = kPcxPaletteSize + 1;

struct PcxHeader {
    uint16_t xMax = 0;
    uint16_t yMax = 0;
    uint16_t bytesPerLine = 0;  // one decoded scan line, padding included
    uint16_t xMin = 0;
    uint16_t yMin = 0;
    // A window that ends before it starts is refused before decoding.
    uint32_t width() const { return xMax >= xMin ? uint32_t(xMax - xMin) + 1 : 0; }
    uint32_t height() const { return yMax >= yMin ? uint32_t(yMax - yMin) + 1 : 0; }
};

PcxHeader decodePcxHeader(std::span<const uint8_t, kPcxHeaderSize> header);

using PcxPalette = std::array<uint8_t, kPcxPaletteSize>;
// The 256 entries of red, green, blue after the marker at (size - 769), when it is there.
std::optional<PcxPalette> pcxPalette(std::span<const uint8_t> file);
// The palette as the 6-bit table of the video BIOS's colour register block.
PcxPalette dacTable(const PcxPalette& palette);

// Decodes the image data (the bytes after the header) into height rows of width
// pixels, handing each finished row to `row`. Runs are bytes 192..255 (count = byte -
// 192) followed by their value; the line end is tested after a whole run, so a run is
// never split; bytes beyond the width are decoded and dropped. When the data end early
// the remaining pixels are 0.
void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row);

// Why a picture is not converted because of its size: its data (`dataBytes` after
// the header) cannot fill the rows it states even at the best run-length coding, 63
// pixels for every two bytes. Empty when they can.
std::string sizeRefusal(const PcxHeader& header, uint64_t dataBytes);

// All rows, top to bottom.
std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data);
// The same into `pixels`, whose storage is kept from picture to picture; the number of
// rows the data filled (the height when they filled the picture).
uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, std::vector<uint8_t>& pixels);
// The same into width x height bytes at `pixels`, every one of them written.
uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, uint8_t* pixels);

// The decoder's code paths, which all give the same pixels: the portable one, and those
// for vector units of x86-64 processors.
enum class PcxDecodePath { portable, ssse3, avx2 };
// The paths this processor runs, fastest last; `decodePcxPixels` takes the last.
std::vector<PcxDecodePath> pcxDecodePaths();
uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, uint8_t* pixels, PcxDecodePath path);

}  // namespace pcx2obr
