// The converter on the longest song of the Freedoom WAD, from its bytes to the CMF file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "tools/assets/midi/midi_to_cmf.h"
#include "tools/assets/midi/wad.h"

// Reading the WAD and choosing the song happen once, before the timed loop, so file access stays
// out of the measurement.
static void LongestFreedoomSong(benchmark::State& state) {
    std::ifstream in(KORVANDA_GENMIDI_WAD, std::ios::binary);
    std::vector<uint8_t> wad((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto lumps = midi::readWadDirectory(wad);
    // A view, not a copy: the storage behind the lumps must outlive the loop. Of equally long
    // songs the first stays chosen.
    std::span<const uint8_t> longest;
    for (const auto& l : *lumps)
        if (l.name.rfind("D_", 0) == 0 && l.bytes.size() > longest.size()) longest = l.bytes;
    std::string error;
    for (auto _ : state) {
        auto file = midi::readMidiFile(longest, error);
        auto c = midi::convertMidi(*file, midi::defaultBank(), error);
        // Keeps the encoded result from being optimised away as unused.
        benchmark::DoNotOptimize(formats::encodeCmf(c->song));
    }
    // Throughput counts MIDI bytes read, not CMF bytes produced.
    state.SetBytesProcessed(int64_t(state.iterations() * longest.size()));
}
BENCHMARK(LongestFreedoomSong);
