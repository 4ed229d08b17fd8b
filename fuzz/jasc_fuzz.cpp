// JASC-PAL and PAL text palettes: the readers, and what they read written and read
// again unchanged.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/assets/palette_formats.h"

namespace {

// `decode` and `format` must name the same file type, since `decode` also reads what encodePalette
// writes. Text it refuses ends the check without a finding.
void roundTrip(assets::PaletteRead (*decode)(std::string_view), assets::PaletteFormat format, std::string_view text) {
    assets::PaletteRead read = decode(text);
    if (!read.palette) return;
    const std::vector<uint8_t> again = assets::encodePalette(*read.palette, format);
    assets::PaletteRead back = decode(std::string_view(reinterpret_cast<const char*>(again.data()), again.size()));
    // The null test stands first because the comparisons after it dereference back.palette.
    if (!back.palette || back.palette->count != read.palette->count || back.palette->colours != read.palette->colours)
        std::abort();
}

}  // namespace

// Both readers get the same text; one refusing it only returns from its own roundTrip, so the
// other still runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip(assets::decodeJasc, assets::PaletteFormat::Jasc, text);
    roundTrip(assets::decodePalText, assets::PaletteFormat::PalText, text);
    return 0;
}
