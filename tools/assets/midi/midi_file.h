// Standard MIDI files of type 0 and 1: the header and every track's events at their
// absolute tick, running status expanded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace midi {

struct MidiEvent {
    uint64_t tick = 0;   // from the start of the song, in the file's division
    uint8_t status = 0;  // 80h..EFh channel message, F0h/F7h system exclusive, FFh meta
    uint8_t data1 = 0;   // channel messages; the meta type
    uint8_t data2 = 0;
    std::vector<uint8_t> payload;  // meta and system exclusive data
};

struct MidiFile {
    uint16_t format = 0;
    // Ticks per quarter note, or for SMPTE time ticks per second (frames x subframes).
    uint32_t division = 0;
    bool smpte = false;
    std::vector<std::vector<MidiEvent>> tracks;
};

// nullopt with `error` saying why when the bytes are no standard MIDI file of type 0
// or 1: no header, a track that runs past the end, a data byte without a status.
std::optional<MidiFile> readMidiFile(std::span<const uint8_t> bytes, std::string& error);

}  // namespace midi
