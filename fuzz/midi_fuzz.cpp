// Standard MIDI files: the reader and the conversion to CMF with the built-in bank.
#include "fuzz/fuzz_support.h"
#include "tools/assets/midi/midi_to_cmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto file = midi::readMidiFile(std::span<const uint8_t>(data, size), error);
    if (!file) return 0;
    if (auto c = midi::convertMidi(*file, midi::defaultBank(), error)) {
        std::vector<uint8_t> cmf = formats::encodeCmf(c->song);
        auto header = formats::decodeCmfHeader(cmf);
        if (!header || !formats::decodeCmfEvents(cmf, *header)) __builtin_trap();  // our own CMF reads back
    }
    return 0;
}
