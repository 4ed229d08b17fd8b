// OBR pictures: the format reader, and the front end drawing the file with the
// transparency, scale, opacity and anchor of the first bytes, then as a backdrop,
// which must leave the frame as a clear and a full-size draw do.
#include <cstring>
#include <vector>

#include "formats/obr.h"
#include "fuzz/fuzz_graphics.h"
#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "graphics/picture.h"

namespace {

std::vector<uint8_t> frameBytes() {
    std::vector<uint8_t> bytes;
    for (int row = 0; row < frameHeight(); ++row)
        bytes.insert(bytes.end(), frameRow(row), frameRow(row) + frameWidth());
    return bytes;
}

}  // namespace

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
        clearFrame();
        drawPicture("fuzz.obr", x, y, 100, 100, kAnchorTopLeft, {transparent});
        const std::vector<uint8_t> drawn = frameBytes();
        for (int row = 0; row < frameHeight(); ++row) std::memset(frameRow(row), 0xA5, size_t(frameWidth()));
        drawBackdrop("fuzz.obr", x, y, transparent);
        if (frameBytes() != drawn) __builtin_trap();
    });
    return 0;
}
