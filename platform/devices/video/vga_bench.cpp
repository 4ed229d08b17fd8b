/*
 * Times capturing a graphics screen and turning its palette indices into 32-bit colours, for mode
 * 13h (argument 1) and VESA mode 0100h (argument 2).
 */
#include <benchmark/benchmark.h>

#include "platform/devices/video/vga.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using namespace pc::internal;

namespace {

// What the window host does once a refresh before it uploads: the screen through the DAC.
void CaptureAndConvert(benchmark::State& state) {
    pc::testing::TestMachine t;
    pc::Regs r;
    if (state.range(0) == 1) {
        r.ax = 0x0013;
    } else {
        r.ax = 0x4F02;
        r.bx = 0x0100;
    }
    pc::intr(0x10, r);
    ScreenImage image;
    // Sized for the larger mode; mode 13h fills only the first 64000 entries.
    std::vector<uint32_t> argb(640 * 400);
    for (auto _ : state) {
        captureGraphicsScreen(image);
        uint32_t lut[256];
        // Each 6-bit level is shifted up two bits within its byte, so 63 becomes 252.
        for (int i = 0; i < 256; ++i)
            lut[i] = 0xFF000000u | uint32_t(image.dac[i * 3] << 18) | uint32_t(image.dac[i * 3 + 1] << 10) |
                     uint32_t(image.dac[i * 3 + 2] << 2);
        for (size_t i = 0; i < image.pixels.size(); ++i) argb[i] = lut[image.pixels[i]];
        benchmark::DoNotOptimize(argb.data());
    }
}
BENCHMARK(CaptureAndConvert)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
