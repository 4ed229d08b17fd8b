/*
 * Routes int 10h through a table indexed by AH, so registering a handler adds or replaces one
 * function. installVideoBios empties the table first, so handlers registered before it are lost.
 */
#include "platform/devices/video/video_bios.h"

#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

constexpr FarPtr kModeByte{kBiosDataSegment, 0x0049};
Handler functions[256];

void videoService(Regs& r) {
    // An AH with no handler returns with the registers unchanged.
    auto& f = functions[r.ah()];
    if (f) f(r);
}

}  // namespace

void setVideoFunction(uint8_t ah, Handler h) { functions[ah] = std::move(h); }

uint8_t videoMode() { return peekb(kModeByte); }
void setVideoModeByte(uint8_t mode) { pokeb(kModeByte, mode); }

void installVideoBios(Machine& m) {
    for (auto& f : functions) f = nullptr;
    setVideoModeByte(0x03);
    // Bit 7 of AL is dropped: AL=83h stores mode 03h.
    setVideoFunction(0x00, [](Regs& r) { setVideoModeByte(r.al() & 0x7F); });
    setVideoFunction(0x0F, [](Regs& r) {
        r.setAl(videoMode());
        r.setAh(80);
        r.setBh(0);
    });
    m.inGraphicsMode = [] { return videoMode() != 0x03; };
    m.restoreTextMode = [] {
        Regs r;
        r.ax = 0x0003;
        intr(0x10, r);
    };
    setVector(0x10, installBiosCode(videoService));
}

}  // namespace pc::internal
