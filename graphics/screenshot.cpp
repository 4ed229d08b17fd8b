#include "graphics/screenshot.h"

#include <cstring>
#include <cstdio>
#include <optional>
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

namespace {

// The first number from the counter on whose file does not exist yet.
std::optional<uint16_t> freeScreenshotNumber() {
    uint16_t number = settings.screenshotCounter;
    for (uint32_t tried = 0; tried <= 0xFFFF; ++tried, ++number)
        if (!pc::dos::fileExists(screenshotName(number))) return number;
    return std::nullopt;
}

}  // namespace

void takeScreenshot() {
    // A counter that was not saved must never replace a picture taken before.
    const std::optional<uint16_t> number = freeScreenshotNumber();
    if (!number) return;
    pc::File file;
    if (!file.rewrite(screenshotName(*number))) return;
    const uint16_t width = uint16_t(320 * graphicsState().videoMode),
                   height = uint16_t(200 * graphicsState().videoMode);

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
        head[26 + i * 3] = graphicsState().workingPalette[i].blue;
        head[27 + i * 3] = graphicsState().workingPalette[i].green;
        head[28 + i * 3] = graphicsState().workingPalette[i].red;
    }
    uint8_t* out = bmp.data() + kPixelOffset;
    for (int row = height - 1; row >= 0; --row, out += width) std::memcpy(out, frameRow(row), width);
    file.write(bmp.data(), uint32_t(bmp.size()));
    file.close();
    settings.screenshotCounter = uint16_t(*number + 1);
}
