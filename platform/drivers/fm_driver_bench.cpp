// One second of FM music: the driver's timer ticks and sequencer on their own, and
// with the OPL2 emulator rendering the chip's output into the FM capture file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/drivers/fm_driver.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"

namespace {

constexpr uint16_t kTicksPerSecond = 96;

// Eight seconds of nine-voice chords, a new one every eighth of a second.
std::vector<uint8_t> chordSong() {
    std::vector<uint8_t> m;
    auto event = [&m](uint8_t delta, std::initializer_list<uint8_t> bytes) {
        m.push_back(delta);
        m.insert(m.end(), bytes);
    };
    const int roots[4] = {48, 53, 55, 51};
    for (int step = 0; step < 64; ++step) {
        if (step > 0)
            for (int v = 0; v < 9; ++v)
                event(v == 0 ? 12 : 0, {uint8_t(0x80 | v), uint8_t(roots[(step - 1) % 4] + v * 3), 0x00});
        for (int v = 0; v < 9; ++v) event(0, {uint8_t(0x90 | v), uint8_t(roots[step % 4] + v * 3), 0x60});
    }
    event(12, {0xFF, 0x2F, 0x00});
    return m;
}

class MusicRig {
public:
    explicit MusicRig(bool capture) : folder_(pc::testing::makeTempFolder()), machine_(config(capture)) {
        pc::setDriverPortText("220");
        pc::startResidentDriver();
        interrupt_ = uint8_t(pc::driverInterruptNumber());
        status_ = pc::heapAllocate(1);
        table_ = pc::heapAllocate(16);
        const uint8_t organ[16] = {0x21, 0x21, 0x1A, 0x00, 0xF2, 0xF2, 0x54, 0x54, 0x00, 0x00, 0x0C};
        std::copy(organ, organ + 16, table_.data);
        std::vector<uint8_t> song = chordSong();
        music_ = pc::heapAllocate(uint32_t(song.size()));
        std::copy(song.begin(), song.end(), music_.data);
        call(1, status_.address.offset, 0, status_.address.segment);
        call(4, uint16_t(pc::kPitHz / kTicksPerSecond));
        call(2, table_.address.offset, 1, table_.address.segment);
    }
    ~MusicRig() { std::filesystem::remove_all(folder_); }

    // Starts the song again when it has ended.
    void keepPlaying() {
        if (*status_.data == 0) call(6, music_.address.offset, 0, music_.address.segment);
    }
    void stop() { call(7); }
    // The audio host listens: the chip's output goes to the timeline.
    static void listen() { pc::internal::soundHardware()->listen(); }
    void oneSecond() {
        machine_.machine().advance(pc::kPitHz);
        pc::internal::soundHardware()->renderUpToNow();
    }

private:
    pc::MachineConfig config(bool capture) const {
        pc::MachineConfig c;
        c.soundBlaster = {true, 0x220, 5, 1};
        if (capture) c.fmWav = folder_ + "/fm.wav";
        return c;
    }
    void call(uint16_t function, uint16_t ax = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Regs r;
        r.bx = function;
        r.ax = ax;
        r.cx = cx;
        r.dx = dx;
        pc::intr(interrupt_, r);
    }

    std::string folder_;
    pc::testing::TestMachine machine_;
    uint8_t interrupt_ = 0;
    pc::HeapBlock status_;
    pc::HeapBlock table_;
    pc::HeapBlock music_;
};

// state.range(0): 1 renders through the OPL emulator into the capture, 0 does not.
void OneSecondOfFmMusic(benchmark::State& state) {
    MusicRig rig(state.range(0) == 1);
    for (auto _ : state) {
        state.PauseTiming();
        rig.keepPlaying();
        state.ResumeTiming();
        rig.oneSecond();
    }
    // Seconds of music made in a second.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OneSecondOfFmMusic)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A second of the chip after the music stopped, heard by the host (no capture).
void OneSecondOfFmAfterTheMusic(benchmark::State& state) {
    MusicRig rig(false);
    MusicRig::listen();
    rig.keepPlaying();
    rig.oneSecond();
    rig.stop();
    rig.oneSecond();  // the release dies away
    for (auto _ : state) rig.oneSecond();
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OneSecondOfFmAfterTheMusic)->Unit(benchmark::kMillisecond);

}  // namespace
