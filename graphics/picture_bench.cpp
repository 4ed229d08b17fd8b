/*
 * Times opaque, shrunk and blended picture draws, the plain blend search, showing a frame and
 * taking a screenshot, with Google Benchmark. Each function makes a Screen and prepares its input
 * before the timed loop, because the measured calls work on a frame and palette shared through
 * frameRow() and graphicsState(). Random input comes from generators with fixed seeds, so runs
 * time the same pixels.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "graphics/screenshot.h"
#include "graphics/test_screen.h"

using graphics_test::Screen;

namespace {

void setRandomPalette() {
    std::mt19937 random(3);
    for (auto& e : graphicsState().workingPalette) e = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
}

void writeBackground(Screen& s) {
    std::mt19937 random(5);
    // Values run from 1 to 255, so no pixel is the default transparent index 0 and the draw has to
    // write them all.
    s.writePicture("bg.obr", 640, 400, [&](int, int) { return uint8_t(random() % 255 + 1); });
}

void DrawPictureOpaque(benchmark::State& state) {
    Screen s(kVesaMode);
    writeBackground(s);
    for (auto _ : state) benchmark::DoNotOptimize(drawPicture("bg.obr", 0, 0, 100, 100, kAnchorTopLeft, {}));
}
BENCHMARK(DrawPictureOpaque)->Unit(benchmark::kMicrosecond);

void DrawMenuItemShrunk(benchmark::State& state) {
    Screen s(kVesaMode);
    s.writePicture("item.obr", 300, 80, [](int x, int y) { return uint8_t((x + y) % 200 + 1); });
    // The largest coordinates 299 and 79 shrink to 224 and 59, so the item starts at column 320 -
    // 112 = 208 and row 200 - 29 = 171, unclipped.
    for (auto _ : state) benchmark::DoNotOptimize(drawPicture("item.obr", 320, 200, 75, 100, kAnchorCentre, {}));
}
BENCHMARK(DrawMenuItemShrunk)->Unit(benchmark::kMicrosecond);

// The help screen: a full-screen picture at opacity 33 over a random frame.
void DrawPictureBlended(benchmark::State& state) {
    Screen s(kVesaMode);
    setRandomPalette();
    writeBackground(s);
    std::mt19937 random(9);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) frameRow(y)[x] = uint8_t(random());
    // The frame is filled only once, so from the second iteration on the picture blends over what
    // the one before left.
    for (auto _ : state) benchmark::DoNotOptimize(drawPicture("bg.obr", 0, 0, 100, 33, kAnchorTopLeft, {}));
}
BENCHMARK(DrawPictureBlended)->Unit(benchmark::kMillisecond);

// The plain search per pixel that the blend replaces, for comparison.
void PlainBlendSearchFullScreen(benchmark::State& state) {
    Screen s(kVesaMode);
    setRandomPalette();
    std::mt19937 random(9);
    std::vector<uint8_t> src(256000), dst(256000);
    for (auto& v : src) v = uint8_t(random());
    for (auto& v : dst) v = uint8_t(random());
    for (auto _ : state) {
        // The sum uses every result, which keeps the compiler from dropping the search.
        unsigned sum = 0;
        for (size_t i = 0; i < src.size(); ++i) sum += findBlendColour(src[i], dst[i], 33);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PlainBlendSearchFullScreen)->Unit(benchmark::kMillisecond);

void ShowFrame(benchmark::State& state) {
    Screen s(VideoMode(state.range(0)));
    for (auto _ : state) showFrame();
}
BENCHMARK(ShowFrame)->Arg(kVgaMode)->Arg(kVesaMode)->Unit(benchmark::kMicrosecond);

void TakeScreenshot(benchmark::State& state) {
    Screen s(kVesaMode);
    for (auto _ : state) takeScreenshot();
}
BENCHMARK(TakeScreenshot)->Unit(benchmark::kMicrosecond);

}  // namespace
