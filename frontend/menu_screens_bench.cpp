// Whole screens of the demo content in 640 x 400, measured against a plain copy of
// one frame's bytes: the main menu composed and shown, and the help over it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/settings.h"
#include "base/xms.h"
#include "frontend/menu_input.h"
#include "frontend/menu_screens.h"
#include "frontend/startup.h"
#include "graphics/frame_buffer.h"
#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;

// The front end started in VESA mode on a copy of the demo folder, without sound and
// without waiting for the retrace (a wait is not work).
class DemoFrontend {
public:
    DemoFrontend() {
        const char* demo = std::getenv("KORVANDA_DEMO");
        fs::copy(demo ? demo : KORVANDA_DEMO_DIR, folder_, fs::copy_options::recursive);
        pc::MachineConfig config;
        config.driveC = folder_;
        machine_ = std::make_unique<pc::Machine>(config);
        pc::internal::assembleMachine(*machine_);
        startExtendedMemory();
        initSettings();
        settings.initialVideoMode = 2;
        settings.musicEnabled = false;
        settings.soundsEnabled = false;
        settings.waitForRetrace = false;
        graphicsStartup();
    }
    ~DemoFrontend() {
        machine_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool ready() const { return graphicsState().videoMode == kVesaMode; }

private:
    std::string folder_ = pc::testing::makeTempFolder();
    std::unique_ptr<pc::Machine> machine_;
};

void MainMenuScreen(benchmark::State& state) {
    DemoFrontend frontend;
    if (!frontend.ready()) return state.SkipWithError("no VESA mode");
    menuState().menuSelection = 0;
    for (auto _ : state) drawMenuScreen(kMainMenuScreen);
}
BENCHMARK(MainMenuScreen)->Unit(benchmark::kMicrosecond);

// The help drawn and shown over the main menu, which is put back between runs.
void HelpScreen(benchmark::State& state) {
    DemoFrontend frontend;
    if (!frontend.ready()) return state.SkipWithError("no VESA mode");
    settings.menuItemTransparency = state.range(0) != 100;
    menuState().menuSelection = 0;
    drawMenuScreen(kMainMenuScreen);
    std::vector<uint8_t> menu(4 * kFrameBlockSize);
    for (int b = 0; b < 4; ++b)
        std::memcpy(&menu[size_t(b) * kFrameBlockSize], graphicsState().frameBuffer.blocks[b].data, kFrameBlockSize);
    for (auto _ : state) {
        state.PauseTiming();
        for (int b = 0; b < 4; ++b)
            std::memcpy(graphicsState().frameBuffer.blocks[b].data, &menu[size_t(b) * kFrameBlockSize],
                        kFrameBlockSize);
        state.ResumeTiming();
        drawHelpScreen();
        showFrame();
    }
}
BENCHMARK(HelpScreen)->ArgName("opacity")->Arg(33)->Arg(100)->Unit(benchmark::kMicrosecond);

// The yardstick: one frame's bytes copied once.
void Copy256000(benchmark::State& state) {
    std::vector<uint8_t> from(256000, 7), to(256000);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Copy256000)->Unit(benchmark::kMicrosecond);

}  // namespace
