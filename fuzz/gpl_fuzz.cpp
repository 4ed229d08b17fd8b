// GIMP palettes: the reader, and a palette it reads written and read again unchanged.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/assets/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assets::PaletteRead read = assets::decodeGpl(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.palette) return 0;
    // Held in a named vector because the view passed to the second read only borrows these bytes.
    const std::vector<uint8_t> again = assets::encodePalette(*read.palette, assets::PaletteFormat::Gpl, "fuzz");
    assets::PaletteRead back = assets::decodeGpl(
        std::string_view(reinterpret_cast<const char*>(again.data()), again.size()));
    // A failed second read, another count or a changed colour aborts, which the fuzzer reports;
    // the transparent entry is not compared here.
    if (!back.palette || back.palette->count != read.palette->count || back.palette->colours != read.palette->colours)
        std::abort();
    return 0;
}
