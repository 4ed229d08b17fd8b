// ACT colour tables: the reader, and a table it reads written and read again unchanged.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "tools/assets/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assets::PaletteRead read = assets::decodeAct({data, size});
    (void)assets::detectPaletteFormat("fuzz.act", {data, size});
    if (!read.palette) return 0;
    assets::PaletteRead back = assets::decodeAct(assets::encodePalette(*read.palette, assets::PaletteFormat::Act));
    if (!back.palette || back.palette->count != read.palette->count || back.palette->colours != read.palette->colours ||
        back.palette->transparent != read.palette->transparent)
        std::abort();
    return 0;
}
