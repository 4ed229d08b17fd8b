// texty.def: the record reader, and the front end drawing texts by number with the
// demo's font, in both screen modes.
#include "formats/text_record.h"
#include "fuzz/fuzz_graphics.h"
#include "fuzz/fuzz_support.h"
#include "graphics/font.h"
#include "texts/defined_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    bool vesa = in.byte() & 1;
    uint16_t numbers[3] = {uint16_t(in.byte()), uint16_t(in.word()), uint16_t(in.byte() % 8)};
    int16_t x = int16_t(in.word()), y = int16_t(in.word());
    uint8_t colour = in.byte();
    auto file = in.rest();
    for (uint16_t n : numbers) {
        (void)formats::readTextRecord(file, n, formats::TextVariant::Long);
        (void)formats::readTextRecord(file, n, formats::TextVariant::Short);
    }
    fuzz::writeFile("texty.def", file);
    fuzz::runOnMachine([&] {
        fuzz::startGraphics(vesa);
        loadFont();
        for (uint16_t n : numbers) showDefinedText(n, x, y, colour, 0);
    });
    return 0;
}
