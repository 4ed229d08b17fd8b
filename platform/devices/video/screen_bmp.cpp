// What the screen shows as an 8-bit Windows BMP (the `snap` of the graphics modes).
#include <cstdio>

#include "platform/devices/video/vga.h"

namespace pc::internal {
namespace {

// Builds an uncompressed 8-bit BMP in memory and writes it to a host file. The put helpers append
// the low byte first, whatever the host's byte order; encodeScreenBmp uses them for the headers,
// then adds 256 palette entries and the padded rows. writeScreenBmp encodes the whole image before
// it opens the file.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Repeats the top two of the six bits at the bottom, so that the full range is reached: 0 stays 0
// and 63 gives 252 | 3 = 255.
uint8_t widen(uint8_t six) { return uint8_t((six << 2) | (six >> 4)); }

}  // namespace

std::vector<uint8_t> encodeScreenBmp(const ScreenImage& image) {
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    const uint32_t stride = (w + 3) & ~3u;
    const uint32_t dataOffset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(dataOffset + stride * h);
    out.push_back('B');
    out.push_back('M');
    put32(out, dataOffset + stride * h);
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, 40);  // BITMAPINFOHEADER
    put32(out, w);
    put32(out, h);  // bottom row first
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);  // no compression
    put32(out, stride * h);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 256);
    put32(out, 0);
    for (int i = 0; i < 256; ++i) {
        out.push_back(widen(image.dac[i * 3 + 2]));
        out.push_back(widen(image.dac[i * 3 + 1]));
        out.push_back(widen(image.dac[i * 3]));
        out.push_back(0);
    }
    // The test comes before the decrement, so the unsigned y runs from h - 1 to 0 and a height of
    // 0 writes no row.
    for (uint32_t y = h; y-- > 0;) {
        const uint8_t* row = image.pixels.data() + size_t(y) * w;
        out.insert(out.end(), row, row + w);
        out.insert(out.end(), stride - w, 0);
    }
    return out;
}

bool writeScreenBmp(const ScreenImage& image, const std::string& hostPath) {
    auto bytes = encodeScreenBmp(image);
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "pc: snap: cannot write %s\n", hostPath.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression, so the file is closed after a short write too; a
    // failed final flush also makes the result false.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace pc::internal
