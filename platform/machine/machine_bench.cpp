#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"

namespace {

// A machine built and taken down again, as every run of a fuzz target does: its memory
// cleared, the services and devices installed, no host.
void MachineStartAndStop(benchmark::State& state) {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::Virtual;
    config.display = pc::DisplayMode::Headless;
    for (auto _ : state) {
        pc::Machine m(config);
        benchmark::DoNotOptimize(m.now());
    }
}
BENCHMARK(MachineStartAndStop)->Unit(benchmark::kMicrosecond);

}  // namespace
