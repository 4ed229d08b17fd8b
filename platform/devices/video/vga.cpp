// The VGA: mode 13h at A000:0000, the DAC (ports 3C7h-3C9h), input status 3DAh, and
// the video BIOS functions 00h, 10h and 12h.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/devices/video/text_screen.h"
#include "platform/devices/video/vga.h"
#include "platform/devices/video/video_bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace pc::internal {

std::function<bool(ScreenImage&)> renderTextScreen;

namespace {

constexpr uint64_t kDacWriteClocks = 1;

VideoCard& card() { return videoCard(); }

class VgaPorts : public PortDevice {
public:
    uint8_t read(uint16_t port) override {
        VideoCard& c = card();
        switch (port) {
        case 0x3C8: return c.writeIndex;
        case 0x3C9: {
            uint8_t v = c.dac[c.readIndex * 3 + c.readComponent];
            if (++c.readComponent == 3) {
                c.readComponent = 0;
                ++c.readIndex;
            }
            return v;
        }
        case 0x3DA: {
            // Bit 3 vertical retrace; bit 0 display disabled, which it is then too.
            c.statusReadAt = Machine::get().now();
            c.statusReadPoll = Machine::get().polls();
            c.statusInRetrace = inVerticalRetrace(c.statusReadAt);
            return c.statusInRetrace ? 0x09 : 0x00;
        }
        default: return 0x00;
        }
    }

    void write(uint16_t port, uint8_t value) override {
        VideoCard& c = card();
        switch (port) {
        case 0x3C7:
            c.readIndex = value;
            c.readComponent = 0;
            return;
        case 0x3C8:
            c.writeIndex = value;
            c.writeComponent = 0;
            return;
        case 0x3C9:
            // A DAC write takes about a microsecond on the bus; palette fades rely on
            // that time passing between retrace waits.
            Machine::get().advance(kDacWriteClocks);
            c.pending[c.writeComponent] = value & 0x3F;
            if (++c.writeComponent == 3) {
                c.writeComponent = 0;
                storeDacEntry(c.writeIndex, c.pending[0], c.pending[1], c.pending[2]);
                ++c.writeIndex;
            }
            return;
        default: return;
        }
    }
};

VgaPorts ports;

// The BIOS's palettes: the 64 EGA colours of the text modes and the 256 colours of
// mode 13h (16 EGA colours, 16 greys, 9 rings of 24 hues, 8 black).
void loadTextPalette() {
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int hi, int lo) { return uint8_t(42 * ((i >> hi) & 1) + 21 * ((i >> lo) & 1)); };
        storeDacEntry(uint8_t(i), level(2, 5), level(1, 4), level(0, 3));
    }
}

void loadMode13Palette() {
    static constexpr uint8_t kEga[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        int e = kEga[i];
        auto level = [e](int hi, int lo) { return uint8_t(42 * ((e >> hi) & 1) + 21 * ((e >> lo) & 1)); };
        storeDacEntry(uint8_t(i), level(2, 5), level(1, 4), level(0, 3));
    }
    static constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) storeDacEntry(uint8_t(16 + i), kGreys[i], kGreys[i], kGreys[i]);
    static constexpr uint8_t kRings[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
        {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    int index = 32;
    for (auto& l : kRings) {
        // Blue to magenta to red to yellow to green to cyan and back to blue.
        for (int h = 0; h < 24; ++h) {
            int seg = h / 4, step = h % 4;
            uint8_t up = l[step], down = l[4 - step], lo = l[0], hi = l[4];
            uint8_t r = 0, g = 0, b = 0;
            switch (seg) {
            case 0: r = up, g = lo, b = hi; break;
            case 1: r = hi, g = lo, b = down; break;
            case 2: r = hi, g = up, b = lo; break;
            case 3: r = down, g = hi, b = lo; break;
            case 4: r = lo, g = hi, b = up; break;
            default: r = lo, g = down, b = hi; break;
            }
            storeDacEntry(uint8_t(index++), r, g, b);
        }
    }
    for (; index < 256; ++index) storeDacEntry(uint8_t(index), 0, 0, 0);
}

void setMode(Regs& r) {
    VideoCard& c = card();
    uint8_t mode = r.al() & 0x7F;
    bool keepMemory = r.al() & 0x80;
    if (c.mode == ScreenMode::Vesa) flushVesaWindow();
    setVideoModeByte(mode);
    if (mode == 0x13) {
        c.mode = ScreenMode::Vga;
        if (!keepMemory) std::memset(memoryAt(kVideoMemory), 0, kWindowSize);
        loadMode13Palette();
    } else {
        c.mode = ScreenMode::Text;
        if (!keepMemory) clearTextScreen();
        loadTextPalette();
    }
    ++c.modeChanges;
}

void paletteFunction(Regs& r) {
    VideoCard& c = card();
    switch (r.al()) {
    case 0x10:  // one colour register: BX index, DH red, CH green, CL blue
        storeDacEntry(r.bl(), r.dh() & 0x3F, r.ch() & 0x3F, r.cl() & 0x3F);
        return;
    case 0x12: {  // a block: BX first, CX count, ES:DX table of red, green, blue
        uint8_t* table = memoryAt(FarPtr{r.es, r.dx});
        for (uint32_t i = 0; i < r.cx; ++i)
            storeDacEntry(uint8_t(r.bx + i), table[i * 3] & 0x3F, table[i * 3 + 1] & 0x3F, table[i * 3 + 2] & 0x3F);
        return;
    }
    case 0x15: {  // read one: BX index -> DH, CH, CL
        const uint8_t* e = &c.dac[r.bl() * 3];
        r.setDh(e[0]);
        r.setCh(e[1]);
        r.setCl(e[2]);
        return;
    }
    case 0x17: {  // read a block into ES:DX
        uint8_t* table = memoryAt(FarPtr{r.es, r.dx});
        for (uint32_t i = 0; i < r.cx; ++i) std::memcpy(table + i * 3, &c.dac[uint8_t(r.bx + i) * 3], 3);
        return;
    }
    default: return;
    }
}

void alternateFunction(Regs& r) {
    if (r.bl() != 0x33) return;
    // AL 00h: summing on; 01h: off.
    if (r.al() == 0x00) card().greySumming = true;
    else if (r.al() == 0x01) card().greySumming = false;
    r.setAl(0x12);
}

}  // namespace

VideoCard& videoCard() {
    static VideoCard c;
    return c;
}

uint8_t greyOf(uint8_t red, uint8_t green, uint8_t blue) {
    // 30 % red, 59 % green, 11 % blue, rounded, as the BIOS sums.
    return uint8_t((77u * red + 151u * green + 28u * blue + 128u) >> 8);
}

void storeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    VideoCard& c = card();
    if (c.greySumming) red = green = blue = greyOf(red, green, blue);
    c.dac[index * 3] = red;
    c.dac[index * 3 + 1] = green;
    c.dac[index * 3 + 2] = blue;
}

bool inVerticalRetrace(uint64_t now) {
    return (now * kFramesPerSecond) % kPitHz < uint64_t(kRetraceClocks) * kFramesPerSecond;
}

uint64_t nextVerticalRetrace(uint64_t now) {
    uint64_t frame = now * kFramesPerSecond / kPitHz + 1;
    return (frame * kPitHz + kFramesPerSecond - 1) / kFramesPerSecond;
}

uint64_t nextRetraceEdge(uint64_t now) {
    const uint64_t frame = now * kFramesPerSecond / kPitHz;
    const uint64_t end = (frame * kPitHz + kFramesPerSecond - 1) / kFramesPerSecond + kRetraceClocks;
    return end > now ? end : nextVerticalRetrace(now);
}

uint64_t retraceWake(uint64_t now, bool readingStatus, uint64_t pollsSinceRead) {
    const VideoCard& c = card();
    if (readingStatus) {
        if (c.statusReadAt == kNever || inVerticalRetrace(now) != c.statusInRetrace) return now;
        return nextRetraceEdge(now);
    }
#ifdef __EMSCRIPTEN__
    // The page's host looks for a changed screen when the machine wakes: at each retrace.
    const uint64_t shown = nextVerticalRetrace(now);
#else
    const uint64_t shown = kNever;
#endif
    // More polls than pass after a wake without a sleep: the program left the wait that
    // read the status.
    if (c.statusReadAt == kNever || pollsSinceRead > kPollsAfterWake) return shown;
    // Read since the last edge: the next one may be what the program looks for.
    const uint64_t edge = nextRetraceEdge(c.statusReadAt);
    return std::min(shown, edge > now ? edge : kNever);
}

bool viewGraphicsScreen(ScreenView& view, bool forDisplay) {
    VideoCard& c = card();
    if (c.mode == ScreenMode::Text) return false;
    if (c.mode == ScreenMode::Vga) {
        view.width = 320;
        view.height = 200;
        view.pixels = memoryAt(kVideoMemory);
    } else {
        flushVesaWindow(forDisplay);
        view.width = 640;
        view.height = 400;
        view.pixels = c.vesaMemory.data();
        view.changes = c.changes;
        view.rowChanged = c.rowChanged.data();
    }
    view.dac = &c.dac;
    return true;
}

bool captureGraphicsScreen(ScreenImage& image) {
    ScreenView view;
    if (!viewGraphicsScreen(view)) return false;
    image.width = view.width;
    image.height = view.height;
    image.pixels.assign(view.pixels, view.pixels + size_t(view.width) * size_t(view.height));
    image.dac = *view.dac;
    return true;
}

void installVga(Machine& m) {
    VideoCard& c = card();
    std::vector<uint8_t> memory = std::move(c.vesaMemory);  // its storage serves the next machine too
    const uint64_t changes = c.changes;
    c = VideoCard{};
    c.vesaMemory = std::move(memory);
    c.changes = changes;
    loadTextPalette();
    m.mapPorts(0x3C7, 0x3C9, &ports);
    m.mapPorts(0x3DA, 0x3DA, &ports);
    setVideoFunction(0x00, setMode);
    setVideoFunction(0x10, paletteFunction);
    setVideoFunction(0x12, alternateFunction);
    m.inGraphicsMode = [] { return card().mode != ScreenMode::Text; };
    // A program watching the retrace bit must see each change although the bit is set
    // only briefly.
    m.addWakeSource(
        [&m](uint64_t now) { return retraceWake(now, m.portBeingRead() == 0x3DA, m.polls() - card().statusReadPoll); });
    m.snapGraphics = [](const std::string& hostPath) {
        ScreenImage image;
        if (captureGraphicsScreen(image)) writeScreenBmp(image, hostPath);
    };
    installVesa(m);
}

}  // namespace pc::internal
