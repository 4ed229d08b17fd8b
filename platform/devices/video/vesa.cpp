// The VESA BIOS (int 10h, AH=4Fh): mode 0100h, 640 x 400 x 256, shown from the card's
// own memory through the 64 KiB window A at A000:0000, moved in granularity units.
#include <algorithm>
#include <cstring>

#include "platform/devices/video/vga.h"
#include "platform/devices/video/video_bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace pc::internal {
namespace {

constexpr uint16_t kOk = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr uint16_t kMode640x400 = 0x0100;

VideoCard& card() { return videoCard(); }

// The window's bytes that lie inside the card memory.
uint32_t windowSpan(const VideoCard& c) {
    if (c.windowBase >= c.vesaMemory.size()) return 0;
    return std::min<uint32_t>(kWindowSize, uint32_t(c.vesaMemory.size()) - c.windowBase);
}

void loadWindow() {
    VideoCard& c = card();
    uint8_t* window = memoryAt(kVideoMemory);
    uint32_t span = windowSpan(c);
    if (span) std::memcpy(window, c.vesaMemory.data() + c.windowBase, span);
    // Past the end of the card memory nothing answers.
    std::memset(window + span, 0xFF, kWindowSize - span);
    c.windowLendsSeen = internal::graphicsWindowLends();
}

void setMode(Regs& r) {
    VideoCard& c = card();
    if ((r.bx & 0x3FFF) != kMode640x400) {
        r.ax = kFailed;
        return;
    }
    if (c.mode == ScreenMode::Vesa) flushVesaWindow();
    c.mode = ScreenMode::Vesa;
    c.windowPosition = 0;
    c.windowBase = 0;
    if (!(r.bx & 0x8000)) clearVesaMemory();
    loadWindow();
    ++c.modeChanges;
    r.ax = kOk;
}

void windowControl(Regs& r) {
    VideoCard& c = card();
    if (c.mode != ScreenMode::Vesa || r.bl() != 0) {  // window A only
        r.ax = kFailed;
        return;
    }
    if (r.bh() == 0x00) {
        setVesaWindowPosition(r.dx);
    } else if (r.bh() == 0x01) {
        r.dx = uint16_t(c.windowPosition);
    } else {
        r.ax = kFailed;
        return;
    }
    r.ax = kOk;
}

void vesaService(Regs& r) {
    switch (r.al()) {
    case 0x02: setMode(r); return;
    case 0x03:
        if (card().mode == ScreenMode::Vesa) {
            r.bx = kMode640x400;
            r.ax = kOk;
        } else {
            r.ax = kFailed;
        }
        return;
    case 0x05: windowControl(r); return;
    default: r.ax = kFailed; return;
    }
}

}  // namespace

void flushVesaWindow(bool forDisplay) {
    constexpr uint32_t kLooksBetweenCompares = 16;
    VideoCard& c = card();
    if (forDisplay && c.windowLendsSeen == internal::graphicsWindowLends() && ++c.looksSkipped < kLooksBetweenCompares)
        return;
    c.looksSkipped = 0;
    const uint32_t span = windowSpan(c);
    const uint8_t* window = memoryAt(kVideoMemory);
    c.windowLendsSeen = internal::graphicsWindowLends();
    uint8_t* memory = c.vesaMemory.data() + c.windowBase;
    if (std::memcmp(memory, window, span) == 0) return;
    // Row by row of the screen: only the parts that differ are copied and marked.
    for (uint32_t at = 0; at < span;) {
        const uint32_t address = c.windowBase + at;
        const uint32_t end = std::min(span, at + (kVesaWidth - address % kVesaWidth));
        if (std::memcmp(memory + at, window + at, end - at) != 0) {
            std::memcpy(memory + at, window + at, end - at);
            if (address / kVesaWidth < uint32_t(kVesaHeight)) c.rowChanged[address / kVesaWidth] = ++c.changes;
        }
        at = end;
    }
}

void setVesaWindowPosition(uint32_t position) {
    VideoCard& c = card();
    flushVesaWindow();
    c.windowPosition = position;
    c.windowBase = position * c.granularity;
    loadWindow();
}

void clearVesaMemory() {
    VideoCard& c = card();
    std::memset(c.vesaMemory.data(), 0, c.vesaMemory.size());
    c.rowChanged.fill(++c.changes);
}

void installVesa(Machine& m) {
    VideoCard& c = card();
    c.granularity = m.config().vesaGranKb * 1024;
    c.vesaMemory.resize(kVesaCardMemory);
    clearVesaMemory();
    // Without VESA the BIOS does not know function 4Fh: the registers come back as
    // they went in.
    if (m.config().vesa) setVideoFunction(0x4F, vesaService);
}

}  // namespace pc::internal
