#include "graphics/palette.h"

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"
#include "graphics/frame_buffer.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/runtime/file.h"

namespace {

void writeEntry(uint8_t index) {
    const auto& e = graphicsState().workingPalette[index];
    setDacEntry(index, uint8_t(e.red >> 2), uint8_t(e.green >> 2), uint8_t(e.blue >> 2));
}

void greySumming(bool on) {
    pc::Regs r;
    r.ax = on ? 0x1200 : 0x1201;
    r.bx = 0x0033;
    pc::intr(0x10, r);
}

uint8_t scaled(uint8_t component, uint8_t percent) {
    if (percent == 100) return component;
    return uint8_t(std::min<uint16_t>(255, uint16_t(component * percent / 100)));
}

void scaleEntry(formats::PaletteEntry& e, uint8_t red, uint8_t green, uint8_t blue) {
    e = {scaled(e.red, red), scaled(e.green, green), scaled(e.blue, blue)};
}

// Whether two palettes differ in a 6-bit DAC value.
bool differOnDac(const Palette& a, const Palette& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].red >> 2 != b[i].red >> 2 || a[i].green >> 2 != b[i].green >> 2 || a[i].blue >> 2 != b[i].blue >> 2)
            return true;
    return false;
}

void writeWorkingPalette() {
    for (int i = 0; i < 256; ++i) writeEntry(uint8_t(i));
}

}  // namespace

void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::outb(0x3C8, index);
    pc::outb(0x3C9, red);
    pc::outb(0x3C9, green);
    pc::outb(0x3C9, blue);
}

bool loadPaletteFile(std::string_view name) {
    GraphicsState& g = graphicsState();
    pc::File file;
    if (!file.reset(name, pc::dos::OpenMode::Read)) return false;
    if (settings.waitForRetrace) waitForVerticalRetrace();
    static std::vector<uint8_t> bytes;
    bytes.resize(file.size());
    if (!bytes.empty()) file.read(bytes.data(), uint32_t(bytes.size()));
    auto load = formats::loadSspRecords(g.workingPalette, bytes);
    // Records are read three bytes at a time and at least one always is: an empty
    // file or a broken last record is the read error past the end.
    if (!load) pc::dos::fatalIoError(100, name);
    g.workingPalette = load.palette;
    for (uint16_t i = 0; i < load.entriesSet; ++i) writeEntry(uint8_t(i));
    file.close();
    g.currentPaletteName = std::string(name);
    return true;
}

void loadPalette(std::string_view name) {
    if (settings.colourDisplay) {
        loadPaletteFile(name);
        return;
    }
    greySumming(true);
    loadPaletteFile(name);
    greySumming(false);
}

void scalePalette(uint8_t red, uint8_t green, uint8_t blue) {
    if (settings.waitForRetrace) waitForVerticalRetrace();
    for (auto& e : graphicsState().workingPalette) scaleEntry(e, red, green, blue);
    writeWorkingPalette();
}

void fadeOut(uint8_t steps, uint16_t pause) {
    if (steps == 0) return;  // no step to take (the division would have no divisor)
    for (int i = steps; i >= 0; --i) {
        // i / steps x 100 rounded to the nearest whole number, halves to even.
        int twice = 200 * i / steps, p = twice / 2;
        bool exactHalf = (200 * i) % steps == 0 && twice % 2 == 1;
        if (exactHalf ? (p % 2 == 1) : (twice % 2 == 1)) ++p;
        // After the first step the DAC holds the working palette: a step below its
        // 6 bits (most of a long fade, once black) needs neither the retrace nor the ports.
        auto percent = uint8_t(p);
        Palette& working = graphicsState().workingPalette;
        const Palette before = working;
        for (auto& e : working) scaleEntry(e, percent, percent, percent);
        if (i == steps || differOnDac(before, working)) {
            if (settings.waitForRetrace) waitForVerticalRetrace();
            writeWorkingPalette();
        }
        if (p == 0) return;
        if (pause > 0) waitTicks(pause);
    }
}
