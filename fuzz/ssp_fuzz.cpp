// SSP palettes: the format reader and the front end's palette loader.
#include "formats/ssp.h"
#include "fuzz/fuzz_graphics.h"
#include "fuzz/fuzz_support.h"
#include "graphics/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    formats::Palette previous{};
    (void)formats::loadSspRecords(previous, in.all());
    fuzz::writeFile("fuzz.ssp", in.all());
    fuzz::runOnMachine([&] {
        fuzz::startGraphics(false);
        loadPaletteFile("fuzz.ssp");
        loadPalette("fuzz.ssp");
    });
    return 0;
}
