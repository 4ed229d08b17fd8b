/*
 * Checks the PCX header fields in turn and returns the reason for the first one that rules the
 * file out, or an empty string.
 */
#include "tools/pcx2obr/pcx_check.h"

#include "tools/pcx2obr/pcx_decode.h"

namespace pcx2obr {

std::string whyNotConvertible(std::span<const uint8_t> head, uint32_t fileSize) {
    // Must come first: the reads at bytes 3 and 65 and `first<kPcxHeaderSize>()` below need all
    // 128 bytes in `head`.
    if (fileSize < kPcxHeaderSize || head.size() < kPcxHeaderSize)
        return "the file has " + std::to_string(fileSize) + " bytes, too few for the 128-byte PCX header";
    unsigned bits = head[kPcxBitsOffset], planes = head[kPcxPlanesOffset];
    if (bits != 8 || planes != 1)
        return std::to_string(bits) + " bits per pixel in " + std::to_string(planes) +
               (planes == 1 ? " plane" : " planes") + "; only 8 bits in one plane can be converted";
    PcxHeader header = decodePcxHeader(head.first<kPcxHeaderSize>());
    if (header.width() == 0 || header.height() == 0)
        return "its window (" + std::to_string(header.xMin) + ", " + std::to_string(header.yMin) + ") to (" +
               std::to_string(header.xMax) + ", " + std::to_string(header.yMax) + ") ends before it begins";
    // Padding passes, as the decoder drops it: for 5 pixels, 6 bytes are accepted and 4 refused.
    if (header.bytesPerLine < header.width())
        return "its lines of " + std::to_string(header.bytesPerLine) + " bytes cannot hold its " +
               std::to_string(header.width()) + " pixels a row";
    return {};
}

}  // namespace pcx2obr
