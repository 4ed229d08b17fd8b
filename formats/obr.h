// OBR pictures: width - 1 and height - 1 as 16-bit big-endian numbers, then the rows
// of 8-bit palette indices, top row first, no padding, no trailer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formats {

inline constexpr uint32_t kObrHeaderSize = 4;
// The main program reads pictures through one row buffer of this size.
inline constexpr uint32_t kObrRowBufferSize = 642;

struct ObrHeader {
    uint16_t maxX = 0;  // largest column index
    uint16_t maxY = 0;  // largest row index

    constexpr uint32_t width() const { return uint32_t(maxX) + 1; }
    constexpr uint32_t height() const { return uint32_t(maxY) + 1; }
    constexpr uint64_t pixelCount() const { return uint64_t(width()) * height(); }
    constexpr uint64_t fileSize() const { return kObrHeaderSize + pixelCount(); }
    constexpr bool operator==(const ObrHeader&) const = default;
};

// Bytes 0..3, each pair high byte first; nullopt when fewer than 4 bytes are given.
std::optional<ObrHeader> decodeObrHeader(std::span<const uint8_t> bytes);
std::array<uint8_t, kObrHeaderSize> encodeObrHeader(ObrHeader header);

// Whether rows of this picture fit the main program's row buffer.
constexpr bool fitsObrRowBuffer(ObrHeader header) { return header.width() <= kObrRowBufferSize; }

struct ObrImage {
    ObrHeader header;
    std::vector<uint8_t> pixels;  // height rows of width bytes

    std::span<const uint8_t> row(uint32_t y) const {
        return std::span<const uint8_t>(pixels).subspan(size_t(y) * header.width(), header.width());
    }
};

// A whole picture; nullopt when the bytes end before the last row. Bytes after the
// last row are ignored.
std::optional<ObrImage> decodeObr(std::span<const uint8_t> bytes);
// Header and rows; the pixel count must match the header.
std::vector<uint8_t> encodeObr(const ObrImage& image);

}  // namespace formats
