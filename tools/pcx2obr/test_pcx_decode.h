// The PCX decoding rule in its plainest form, one byte at a time, for checking the
// decoder against.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/pcx2obr/pcx_decode.h"

namespace pcx2obr {

// The decoding rule one byte at a time, as the header comment gives it.
inline std::vector<uint8_t> decodeByteByByte(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels(size_t(header.width()) * header.height(), 0);
    size_t i = 0;
    for (uint32_t y = 0; y < header.height() && i < data.size(); ++y) {
        uint32_t x = 0;
        do {  // a line takes at least one literal or run, even of 0 bytes a line
            uint32_t count = 1;
            uint8_t value = data[i++];
            if (value >= 0xC0) {
                if (i == data.size()) return pixels;
                count = value - 192u;
                value = data[i++];
            }
            for (uint32_t k = 0; k < count; ++k, ++x)
                if (x < header.width()) pixels[size_t(y) * header.width() + x] = value;
        } while (x < header.bytesPerLine && i < data.size());
        if (x < header.bytesPerLine) break;  // the data ended inside the line
    }
    return pixels;
}

}  // namespace pcx2obr
