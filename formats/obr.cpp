/*
 * Converts OBR pictures between file bytes and ObrImage, with the header deciding how many pixel
 * bytes must follow.
 */
#include "formats/obr.h"

#include <stdexcept>

namespace formats {

std::optional<ObrHeader> decodeObrHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kObrHeaderSize) return std::nullopt;
    // Bytes 01 3F 00 C7 give 319 and 199, a picture of 320 by 200.
    return ObrHeader{uint16_t(bytes[0] << 8 | bytes[1]), uint16_t(bytes[2] << 8 | bytes[3])};
}

std::array<uint8_t, kObrHeaderSize> encodeObrHeader(ObrHeader header) {
    return {uint8_t(header.maxX >> 8), uint8_t(header.maxX), uint8_t(header.maxY >> 8), uint8_t(header.maxY)};
}

std::optional<ObrImage> decodeObr(std::span<const uint8_t> bytes) {
    auto header = decodeObrHeader(bytes);
    // Compared in 64 bits, since 65536 by 65536 pixels do not fit 32; once this passes, the cast
    // to size_t below loses nothing.
    if (!header || bytes.size() < header->fileSize()) return std::nullopt;
    auto pixels = bytes.subspan(kObrHeaderSize, size_t(header->pixelCount()));
    return ObrImage{*header, std::vector<uint8_t>(pixels.begin(), pixels.end())};
}

std::vector<uint8_t> encodeObr(const ObrImage& image) {
    if (image.pixels.size() != image.header.pixelCount())
        throw std::invalid_argument("OBR pixel count does not match its header");
    std::vector<uint8_t> out;
    out.reserve(size_t(image.header.fileSize()));
    auto header = encodeObrHeader(image.header);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

}  // namespace formats
