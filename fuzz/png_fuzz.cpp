// PNG pictures as korvanda-assets imports them: libpng's reading, the palette of an
// indexed picture (written again it must give the same indices), the mapping of
// truecolour pixels in both modes, and the palette of a PNG swatch. Half the runs have
// their chunks' CRCs made right first, so that changed bytes reach past the checks.
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/assets/colour_mapping.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/png_image.h"

namespace {

void fixChunkCrcs(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (length > png.size() - at - 12) return;
        const uLong crc = crc32(0, &png[at + 4], uInt(length + 4));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
        at += length + 12;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && (data[size - 1] & 1)) fixChunkCrcs(file);
    std::span<const uint8_t> bytes(file);
    assets::PngRead read = assets::decodePng(bytes, uint64_t(1) << 20);
    (void)assets::decodePngPalette(bytes);
    if (!read.picture) return 0;
    const assets::PngPicture& p = *read.picture;
    if (p.indexed) {
        formats::Palette palette{};
        std::copy_n(p.palette.begin(), std::min<size_t>(p.palette.size(), 256), palette.begin());
        assets::PngRead again = assets::decodePng(assets::encodeIndexedPng(p.width, p.height, p.indices, palette));
        if (!again.picture || again.picture->indices != p.indices) std::abort();
        return 0;
    }
    formats::Palette palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    for (bool dither : {false, true}) {
        assets::MappingOptions options;
        options.dither = dither;
        options.transparent = dither ? 3 : -1;
        options.colours = dither ? 256 : 17;
        const std::vector<uint8_t> indices = assets::mapToPalette(p.rgba, p.width, p.height, palette, options);
        for (uint8_t n : indices)
            if (n >= options.colours) std::abort();
    }
    return 0;
}
