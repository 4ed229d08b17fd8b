#include "graphics/screenshot.h"

#include <cstring>
#include <cstdio>
#include <vector>

#include "base/settings.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "platform/dos/dos.h"
#include "platform/runtime/file.h"

namespace {

constexpr uint32_t kPixelOffset = 14 + 12 + 768;

void put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    put16(at, uint16_t(v));
    put16(at + 2, uint16_t(v >> 16));
}

}  // namespace

std::string screenshotName(uint16_t counter) {
    char name[16];
    std::snprintf(name, sizeof name, "ss%05u.bmp", unsigned(counter));
    return name;
}

void takeScreenshot() {
    const uint16_t width = uint16_t(320 * videoMode), height = uint16_t(200 * videoMode);

    // File header, core header, palette blue-green-red, then the rows bottom first,
    // straight from the frame buffer: the whole file in one write.
    std::vector<uint8_t> bmp(kPixelOffset + size_t(width) * height);
    uint8_t* head = bmp.data();
    head[0] = 'B';
    head[1] = 'M';
    put32(&head[2], uint32_t(bmp.size()));
    put32(&head[10], kPixelOffset);
    put32(&head[14], 12);
    put16(&head[18], width);
    put16(&head[20], height);
    put16(&head[22], 1);
    put16(&head[24], 8);
    for (int i = 0; i < 256; ++i) {
        head[26 + i * 3] = workingPalette[i].blue;
        head[27 + i * 3] = workingPalette[i].green;
        head[28 + i * 3] = workingPalette[i].red;
    }
    uint8_t* out = bmp.data() + kPixelOffset;
    for (int row = height - 1; row >= 0; --row, out += width) std::memcpy(out, frameRow(row), width);

    // Written whole under a name of its own, then given the first number from the
    // counter on that no file has: a picture taken before, or by another program at
    // the same time, is never replaced.
    pc::FileSave file;
    if (!file.beginNew("")) return;
    if (!file.tryWrite(bmp.data(), uint32_t(bmp.size()))) {
        pc::dos::writeErrorLine("frontend: the screenshot was not saved: the disk is full");
        return;
    }
    const uint16_t first = settings.screenshotCounter;
    auto taken = file.commitAsNew([first](uint32_t i) { return screenshotName(uint16_t(first + i)); }, 0x10000);
    if (taken) settings.screenshotCounter = uint16_t(first + *taken + 1);
}
