// OBR pictures: the format reader, and the front end drawing the file with the
// transparency, scale, opacity and anchor of the first bytes.
#include "formats/obr.h"
#include "fuzz/fuzz_graphics.h"
#include "fuzz/fuzz_support.h"
#include "graphics/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    bool vesa = in.byte() & 1;
    uint8_t transparent = in.byte(), scale = in.byte(), opacity = in.byte(), anchor = in.byte() % 10;
    int16_t x = int16_t(in.word()), y = int16_t(in.word());
    auto file = in.rest();
    if (auto image = formats::decodeObr(file)) (void)formats::encodeObr(*image);
    fuzz::writeFile("fuzz.obr", file);
    fuzz::runOnMachine([&] {
        fuzz::startGraphics(vesa);
        drawPicture("fuzz.obr", x, y, scale, opacity, anchor, {transparent});
    });
    return 0;
}
