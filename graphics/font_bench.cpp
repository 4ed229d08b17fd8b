// Drawing a hint line of 80 characters, and one magnifier refresh, in each mode.
#include <benchmark/benchmark.h>

#include <string>

#include "base/settings.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/magnifier.h"
#include "graphics/test_graphics_machine.h"

using graphics_testing::GraphicsMachine;

namespace {

void BM_DrawText(benchmark::State& state) {
    GraphicsMachine g(state.range(0) == 1 ? kVgaMode : kVesaMode);
    settings.normalTextStyle = state.range(0) == 3;
    // Shades cycle through 0, 1 and 2, so every glyph row mixes drawn and empty pixels and none
    // takes the early return for an all-zero row.
    g.writeFont([](int cell, int gx, int gy) { return uint8_t((cell + gx + gy) % 3); });
    loadFont();
    std::string text;
    for (int i = 0; i < 80; ++i) text.push_back(char('A' + i % 26));
    // Delay 0 keeps waits and screen copies out of the timing. At 9 pixels a character the 80
    // characters span 720 pixels, more than either mode's width, so clipping at the right edge is
    // timed too.
    for (auto _ : state) drawText(text, 0, 115, 200, 0);
}
BENCHMARK(BM_DrawText)->Arg(1)->Arg(2)->Arg(3);

void BM_DrawMagnifier(benchmark::State& state) {
    GraphicsMachine g(state.range(0) == 1 ? kVgaMode : kVesaMode);
    settings.mouseTrackingCorner = 1;
    settings.intelligentDisplay = true;
    graphicsState().cursorX = 320;
    graphicsState().cursorY = 200;
    for (auto _ : state) drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
}
BENCHMARK(BM_DrawMagnifier)->Arg(1)->Arg(2);

}  // namespace
