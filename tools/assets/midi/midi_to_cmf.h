// Standard MIDI files into CMF music for the FM driver: the tempo map turned into
// clock ticks over absolute time, velocity, volume and expression baked into copies
// of the bank's instruments, pitch bends as the driver's transposition, the sustain
// pedal as later note-offs, General MIDI percussion on the five rhythm sounds, and at
// most as many notes at once as the driver has voices.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/cmf.h"
#include "tools/assets/midi/midi_file.h"
#include "tools/assets/midi/opl_bank.h"

namespace midi {

// The driver's clock rate. The player sets the timer's divisor to 1,193,180 / 221 =
// 5399, whose rate of 221.0002 Hz the ticks are counted on; a player that takes the
// header's 221 Hz as it stands drifts from it by less than a tick an hour.
inline constexpr uint16_t kCmfTicksPerSecond = 221;
inline constexpr uint32_t kDriverDivisor = 1193180 / kCmfTicksPerSecond;
inline constexpr int kMelodicVoices = 9;
inline constexpr int kMelodicVoicesWithRhythm = 6;

struct Conversion {
    formats::CmfSong song;
    bool rhythmMode = false;
    int notes = 0;           // note starts written, drums included
    int notesGaveWay = 0;    // cut short for a newer note when every voice sounded
    int velocityLevels = 0;  // steps of loudness the instruments were copied in
    // What the driver cannot play, by kind, with the number of events left out.
    std::map<std::string, int> dropped;
};

// The CMF tick at which a MIDI tick sounds, on the song's tempo map.
class TempoMap {
public:
    explicit TempoMap(const MidiFile& file);
    uint64_t cmfTick(uint64_t midiTick) const;
    // Microseconds from the start, rounded down.
    uint64_t microseconds(uint64_t midiTick) const;

private:
    struct Change {
        uint64_t tick;
        uint64_t elapsed;  // microseconds x division at `tick`
        uint32_t tempo;    // microseconds per quarter note from `tick` on
    };
    uint64_t elapsed(uint64_t midiTick) const;
    uint32_t division_;
    bool smpte_;
    std::vector<Change> changes_;
};

// nullopt with `error` when the song cannot be CMF music (a wait beyond what a delta
// time can hold).
std::optional<Conversion> convertMidi(const MidiFile& file, const OplBank& bank, std::string& error);

}  // namespace midi
