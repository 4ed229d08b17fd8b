/*
 * Turns a file's length, bits per pixel and planes into the text of a refusal, or an empty string
 * when none applies.
 */
#include "tools/pcx2obr/pcx_check.h"

#include "tools/pcx2obr/pcx_decode.h"

namespace pcx2obr {

std::string whyNotConvertible(std::span<const uint8_t> head, uint32_t fileSize) {
    // This has to come first: the bytes at 3 and 65 are read from `head`, whatever `fileSize`
    // says.
    if (fileSize < kPcxHeaderSize || head.size() < kPcxHeaderSize)
        return "the file has " + std::to_string(fileSize) + " bytes, too few for the 128-byte PCX header";
    unsigned bits = head[kPcxBitsOffset], planes = head[kPcxPlanesOffset];
    if (bits != 8 || planes != 1)
        return std::to_string(bits) + " bits per pixel in " + std::to_string(planes) +
               (planes == 1 ? " plane" : " planes") + "; only 8 bits in one plane can be converted";
    return {};
}

}  // namespace pcx2obr
