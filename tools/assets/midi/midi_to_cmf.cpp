/*
 * Converts a parsed MIDI file to a CMF song for the FM driver. Converter::run merges the tracks
 * into one stream in order of time, follows the state of each MIDI channel and emits CMF messages
 * stamped with ticks from TempoMap; at the end it turns those into deltas. Loudness is carried by
 * copies of the instruments at different levels, which variant makes on demand. convertMidi runs
 * the whole conversion again with fewer loudness steps until the copies fit the programs that can
 * be selected. What CMF cannot express is counted by kind in dropped_.
 */
#include "tools/assets/midi/midi_to_cmf.h"

#include <algorithm>
#include <cmath>

namespace midi {
namespace {

// Channels count from 0 here, so this is the MIDI channel that users know as 10.
constexpr int kPercussionChannel = 9;
constexpr int kFirstDrumChannel = 11;  // CMF channels 11..15 in rhythm mode
constexpr uint32_t kDefaultTempo = 500000;
// The largest value a variable-length number of four bytes can hold, at seven bits a byte.
constexpr uint64_t kLongestDelta = (uint64_t(1) << 28) - 1;

// The order matters: a value indexes kDrums and drumNote_, and is added to 128 for the instrument
// number and to kFirstDrumChannel for the CMF channel. NoDrum must stay last, as it has no place
// in those tables.
enum Drum { BassDrum, Snare, Tom, Cymbal, HiHat, NoDrum };

// General MIDI percussion (notes 35..81) on the rhythm section: the sound and the
// pitch it is struck at.
struct DrumNote {
    Drum drum;
    int pitch;
};
// Several notes share one sound, so drumOff has to check which of them struck it last. Toms keep
// their differences in pitch, raised by an octave: note 45 is struck at 57.
DrumNote drumFor(int note) {
    switch (note) {
    case 35:
    case 36: return {BassDrum, 36};
    case 37:
    case 38:
    case 39:
    case 40: return {Snare, 60};
    case 41:
    case 43:
    case 45:
    case 47:
    case 48:
    case 50: return {Tom, note + 12};
    case 42:
    case 44:
    case 46:
    case 54:
    case 69:
    case 70: return {HiHat, 60};
    case 49:
    case 51:
    case 52:
    case 53:
    case 55:
    case 57:
    case 59: return {Cymbal, 72};
    case 56:
    case 75:
    case 76:
    case 77: return {Tom, 67};
    default: return {NoDrum, 0};
    }
}

// The rhythm sounds, designed for this converter. A sound of one operator takes its
// values from the modulator's fields, the bass drum uses both.
const formats::CmfInstrument kDrums[5] = {
    {0x01, 0x00, 0x0C, 0x00, 0xF8, 0xF6, 0x6F, 0x6A, 0x00, 0x00, 0x08},  // bass drum
    {0x00, 0x00, 0x00, 0x00, 0xF8, 0x00, 0xB6, 0x00, 0x00, 0x00, 0x00},  // snare
    {0x04, 0x00, 0x00, 0x00, 0xF7, 0x00, 0x55, 0x00, 0x00, 0x00, 0x00},  // tom
    {0x01, 0x00, 0x00, 0x00, 0xF5, 0x00, 0x35, 0x00, 0x00, 0x00, 0x00},  // cymbal
    {0x01, 0x00, 0x00, 0x00, 0xF8, 0x00, 0xB7, 0x00, 0x00, 0x00, 0x00},  // hi-hat
};

// Serves the report of dropped controllers only; a null result leaves the bare number there.
const char* controllerName(int number) {
    switch (number) {
    case 0:
    case 32: return "bank select";
    case 1: return "modulation";
    case 2: return "breath";
    case 5: return "portamento time";
    case 8: return "balance";
    case 10: return "pan";
    case 65: return "portamento";
    case 66: return "sostenuto";
    case 67: return "soft pedal";
    case 91: return "reverb";
    case 93: return "chorus";
    case 98:
    case 99: return "non-registered parameter";
    default: return nullptr;
    }
}

// Attenuation in 0.75 dB steps of an effective velocity 1..127: amplitude after the
// square of the velocity, as General MIDI players do.
int attenuationSteps(double velocity) {
    // Velocity 127 gives 0 steps and 64 gives 16 (11.9 dB). Very low velocities would go past the
    // 6-bit field, velocity 1 to 112, and are held at 63. The velocity must be above 0.
    return std::clamp(int(std::lround(40.0 * std::log10(127.0 / velocity) / 0.75)), 0, 63);
}

// The low six bits are the attenuation, the top two belong to another setting and are kept: 4Ah
// with 16 more steps becomes 5Ah. The sum stops at 63, since a carry would spoil the upper bits.
uint8_t attenuate(uint8_t level, int steps) { return uint8_t((level & 0xC0) | std::min(63, (level & 0x3F) + steps)); }

// One MIDI channel as its messages left it. The start values are a bend range of 2 semitones
// (256/128), the bend at its centre, no parameter selected (127/127) and no CMF channel taken yet
// (-1).
struct ChannelState {
    int program = 0;
    int volume = 100;
    int expression = 127;
    bool sustain = false;
    int bend = 8192;
    int bendRange = 256;  // 1/128 semitone for a full bend
    int rpnMsb = 127, rpnLsb = 127;
    int cmfChannel = -1;
};

// A melodic note holding a voice. It keeps both the MIDI note, by which its note-off is found, and
// the note really sent, which differs by the instrument's offset as it was when the note began.
struct Sounding {
    int midiChannel, midiNote;
    int cmfChannel, note;
    uint64_t order;
    bool pedalOnly;  // released, held by the sustain pedal
};

// A message at its absolute CMF tick; run turns the ticks into deltas once all are known.
struct Output {
    uint64_t tick;
    std::vector<uint8_t> bytes;
};

// Good for one run only: the state of channels, voices and instruments is not reset. It keeps
// references to the file and the bank, which must outlive it.
class Converter {
public:
    Converter(const MidiFile& file, const OplBank& bank, int levels)
        : file_(file), bank_(bank), tempo_(file), levels_(levels) {}

    bool run(Conversion& c, std::string& error);
    size_t variantCount() const { return variants_.size(); }

private:
    // Points into the tracks of file_ instead of copying the events with their payloads.
    struct Timed {
        uint64_t tick;
        size_t track;
        const MidiEvent* event;
    };
    void drop(const std::string& kind) { ++dropped_[kind]; }
    // Messages take the current tick, so now_ must be set before a handler is called, and ticks in
    // out_ do not go down as the events are sorted.
    void emit(std::vector<uint8_t> bytes) { out_.push_back({now_, std::move(bytes)}); }
    // As a note-on of velocity 0, which shares the running status of the note-ons and
    // which every CMF player reads alike.
    void emitNoteOff(int cmfChannel, int note) { emit({uint8_t(0x90 | cmfChannel), uint8_t(note), 0}); }
    int cmfChannelFor(int midiChannel);
    int level(const ChannelState& s, int velocity) const;
    int variant(int instrument, int levelIndex);
    void selectProgram(int cmfChannel, int program);
    void noteOn(int channel, int note, int velocity);
    void noteOff(int channel, int note);
    void release(std::vector<Sounding>::iterator it);
    void drumOn(int note, int velocity);
    void drumOff(int note);
    void controller(int channel, int number, int value);
    void pitchBend(int channel, int value);
    void allNotesOff(int channel);

    const MidiFile& file_;
    const OplBank& bank_;
    TempoMap tempo_;
    int levels_;
    bool rhythm_ = false;
    int voices_ = kMelodicVoices;
    uint64_t now_ = 0;  // CMF tick of the event at hand
    uint64_t order_ = 0;
    ChannelState channels_[16];
    // The program last sent on each CMF channel; run sets all to -1, so that the first selection
    // is sent.
    int cmfProgram_[16];
    // The transposition last sent, in 1/128 semitone. It belongs to the CMF channel, as MIDI
    // channels may share one.
    int cmfTranspose_[16] = {};
    std::vector<int> sharedChannels_;
    std::vector<Sounding> sounding_;
    int drumNote_[5] = {-1, -1, -1, -1, -1};       // the GM note each drum last struck
    std::map<std::pair<int, int>, int> variants_;  // (instrument, level) -> CMF program
    std::vector<formats::CmfInstrument> instruments_;
    std::vector<Output> out_;
    std::map<std::string, int> dropped_;
    int notes_ = 0, gaveWay_ = 0;
};

int Converter::cmfChannelFor(int midiChannel) {
    ChannelState& s = channels_[midiChannel];
    // The choice is made at the first use and holds for the rest of the song, so note-offs and
    // bends reach the same channel as the notes.
    if (s.cmfChannel >= 0) return s.cmfChannel;
    if (!rhythm_ || midiChannel < kPercussionChannel) {
        s.cmfChannel = midiChannel;
    } else {
        // Channels 11..15 are the drums': MIDI channels 11..16 take CMF channels 9
        // and 10 in order of use, and share those of 1..9 after that.
        size_t n = sharedChannels_.size();
        // The third such channel has n = 2 and gets CMF channel 0, the fourth gets 1.
        s.cmfChannel = n < 2 ? int(9 + n) : int((n - 2) % 9);
        if (n >= 2) drop("MIDI channels sharing a CMF channel (their pitch bends meet)");
        sharedChannels_.push_back(midiChannel);
    }
    return s.cmfChannel;
}

// Multiplies velocity, volume and expression, then scales to a step. With the default volume of
// 100, velocity 127 comes to 100, and of 16 steps that is 99 x 16 / 127 = 12. A product of 0
// counts as 1 and gives step 0.
int Converter::level(const ChannelState& s, int velocity) const {
    int effective = velocity * s.volume * s.expression / (127 * 127);
    return std::clamp((std::max(effective, 1) - 1) * levels_ / 127, 0, levels_ - 1);
}

// The CMF program of an instrument (0..127 melodic, 128 + drum) at a loudness step.
int Converter::variant(int instrument, int levelIndex) {
    // The number is the count of variants before this one is added, and exactly one instrument is
    // appended for each new entry. So CMF program n is instruments_[n]; the two must grow
    // together.
    auto [it, added] = variants_.try_emplace({instrument, levelIndex}, int(variants_.size()));
    if (!added) return it->second;
    // The middle of the step stands for all velocities in it: step 12 of 16 is 99.2, which means 6
    // steps of attenuation.
    double velocity = (levelIndex + 0.5) * 127.0 / levels_;
    int steps = attenuationSteps(velocity);
    formats::CmfInstrument i = instrument < 128 ? bank_.programs[size_t(instrument)].fm : kDrums[instrument - 128];
    bool oneOperator = instrument > 128;  // the drums other than the bass drum
    if (oneOperator) {
        i.modulatorLevel = attenuate(i.modulatorLevel, steps);
    } else {
        // With FM the carrier alone sets the loudness, and touching the modulator would change the
        // timbre. In the additive connection both operators are heard, so both are lowered alike.
        i.carrierLevel = attenuate(i.carrierLevel, steps);
        if (i.feedbackConnection & 1) i.modulatorLevel = attenuate(i.modulatorLevel, steps);  // additive
    }
    instruments_.push_back(i);
    return it->second;
}

void Converter::selectProgram(int cmfChannel, int program) {
    // Skips a program the channel already has, which keeps repeated notes at one loudness down to
    // their note-ons.
    if (cmfProgram_[cmfChannel] == program) return;
    cmfProgram_[cmfChannel] = program;
    emit({uint8_t(0xC0 | cmfChannel), uint8_t(program)});
}

// Erasing invalidates iterators at and after this one, so the loops that go on through sounding_
// erase for themselves and take the iterator returned.
void Converter::release(std::vector<Sounding>::iterator it) {
    emitNoteOff(it->cmfChannel, it->note);
    sounding_.erase(it);
}

// When every voice sounds, the note that gives way is the oldest of those held only
// by the sustain pedal, else the oldest of all.
void Converter::noteOn(int channel, int note, int velocity) {
    if (rhythm_ && channel == kPercussionChannel) return drumOn(note, velocity);
    ChannelState& s = channels_[channel];
    int cmf = cmfChannelFor(channel);
    const BankInstrument& instrument = bank_.programs[size_t(s.program)];
    int played = std::clamp(note + instrument.noteOffset, 0, 127);
    // Two ways to match: the same MIDI key struck again, or another key or MIDI channel that ends
    // up as the same note on the same CMF channel. CMF could not tell the latter two apart at the
    // note-off.
    auto same = std::find_if(sounding_.begin(), sounding_.end(), [&](const Sounding& n) {
        return (n.midiChannel == channel && n.midiNote == note) || (n.cmfChannel == cmf && n.note == played);
    });
    if (same != sounding_.end()) {
        // The driver plays it again on the voice it has.
        if (same->note != played || same->cmfChannel != cmf) release(same);
        else sounding_.erase(same);
    } else if (int(sounding_.size()) >= voices_) {
        auto victim = std::min_element(sounding_.begin(), sounding_.end(), [](const Sounding& a, const Sounding& b) {
            return a.pedalOnly != b.pedalOnly ? a.pedalOnly : a.order < b.order;
        });
        release(victim);
        ++gaveWay_;
    }
    // The program has to go out before the note-on, as it carries the loudness; the note-on itself
    // therefore has the fixed velocity 7Fh. A later change of volume reaches only the notes after
    // it.
    selectProgram(cmf, variant(s.program, level(s, velocity)));
    emit({uint8_t(0x90 | cmf), uint8_t(played), 0x7F});
    // Each path above removed an entry or found a free voice, so the list does not outgrow
    // voices_. The rising order number tells which note is oldest.
    sounding_.push_back({channel, note, cmf, played, ++order_, false});
    ++notes_;
}

void Converter::noteOff(int channel, int note) {
    if (rhythm_ && channel == kPercussionChannel) return drumOff(note);
    auto it = std::find_if(sounding_.begin(), sounding_.end(), [&](const Sounding& n) {
        // A note already released and held by the pedal is passed over; only the pedal or a new
        // strike ends it.
        return n.midiChannel == channel && n.midiNote == note && !n.pedalOnly;
    });
    if (it == sounding_.end()) return;  // never started, or it gave way
    if (channels_[channel].sustain) it->pedalOnly = true;
    else release(it);
}

// Drums have channels of their own and do not count in sounding_, so they take no melodic voice.
// Volume and expression of the percussion channel still act, through level.
void Converter::drumOn(int note, int velocity) {
    DrumNote d = drumFor(note);
    if (d.drum == NoDrum) return drop("percussion notes of no rhythm sound (" + std::to_string(note) + ")");
    int cmf = kFirstDrumChannel + d.drum;
    selectProgram(cmf, variant(128 + d.drum, level(channels_[kPercussionChannel], velocity)));
    emit({uint8_t(0x90 | cmf), uint8_t(d.pitch), 0x7F});
    drumNote_[d.drum] = note;
    ++notes_;
}

void Converter::drumOff(int note) {
    DrumNote d = drumFor(note);
    // Only the note that struck the sound last ends it.
    if (d.drum == NoDrum || drumNote_[d.drum] != note) return;
    drumNote_[d.drum] = -1;
    emitNoteOff(kFirstDrumChannel + d.drum, d.pitch);
}

// Also ends notes held by the pedal, whatever the pedal's state. Struck drums are ended through
// drumOff with the note stored for them, which passes its test and clears the entry.
void Converter::allNotesOff(int channel) {
    for (auto it = sounding_.begin(); it != sounding_.end();)
        if (it->midiChannel == channel) {
            emitNoteOff(it->cmfChannel, it->note);
            it = sounding_.erase(it);
        } else {
            ++it;
        }
    if (rhythm_ && channel == kPercussionChannel)
        for (int d = 0; d < 5; ++d)
            if (drumNote_[d] >= 0) drumOff(drumNote_[d]);
}

void Converter::pitchBend(int channel, int value) {
    if (rhythm_ && channel == kPercussionChannel) {
        if (value != 8192) drop("pitch bends of the percussion channel");
        return;
    }
    ChannelState& s = channels_[channel];
    s.bend = value;
    // With the range at 256, value 10240 gives 2048 x 256 / 8192 = 64, half a semitone up, and
    // 12288 gives 128, which is already held at 127.
    int units = (value - 8192) * s.bendRange / 8192;
    if (units > 127 || units < -127) {
        drop("pitch bends beyond 127/128 of a semitone (held there)");
        units = std::clamp(units, -127, 127);
    }
    int cmf = cmfChannelFor(channel);
    if (cmfTranspose_[cmf] == units) return;
    cmfTranspose_[cmf] = units;
    // Direction is in the controller number: 68h transposes up, 69h down, each with the amount as
    // a positive data byte. A bend of -64 is sent as 69h with 64.
    emit(units >= 0 ? std::vector<uint8_t>{uint8_t(0xB0 | cmf), 0x68, uint8_t(units)}
                    : std::vector<uint8_t>{uint8_t(0xB0 | cmf), 0x69, uint8_t(-units)});
}

void Converter::controller(int channel, int number, int value) {
    ChannelState& s = channels_[channel];
    switch (number) {
    case 7: s.volume = value; return;
    case 11: s.expression = value; return;
    case 64:
        // Values from 64 on press the pedal. Letting go ends the notes whose key is already up;
        // those with the key still down sound on until their note-off.
        s.sustain = value >= 64;
        if (s.sustain) return;
        for (auto it = sounding_.begin(); it != sounding_.end();) {
            if (it->midiChannel == channel && it->pedalOnly) {
                emitNoteOff(it->cmfChannel, it->note);
                it = sounding_.erase(it);
            } else {
                ++it;
            }
        }
        return;
    case 100: s.rpnLsb = value; return;
    case 101: s.rpnMsb = value; return;
    case 6:
    case 38:
        if (s.rpnMsb == 0 && s.rpnLsb == 0) {  // the pitch bend range
            // Each data entry replaces its own half of the range and keeps the other. From 2
            // semitones, a fine entry of 50 cents gives 256 + 64 = 320; a coarse entry of 12 after
            // that gives 1536 + 64 = 1600.
            int semitones = number == 6 ? value : s.bendRange / 128;
            int cents = number == 38 ? value : s.bendRange % 128 * 100 / 128;
            s.bendRange = semitones * 128 + cents * 128 / 100;
        } else {
            drop("data entries of parameters other than the pitch bend range");
        }
        return;
    case 120:
    case 123:
    case 124:
    case 125:
    case 126:
    case 127: allNotesOff(channel); return;
    case 121:
        s.expression = 127;
        s.bend = 8192;
        s.rpnMsb = s.rpnLsb = 127;
        // Goes through the normal handlers, so that held notes are really ended and the
        // transposition is really sent back to 0. Volume and program stay as they are.
        controller(channel, 64, 0);
        pitchBend(channel, 8192);
        return;
    default: break;
    }
    const char* name = controllerName(number);
    // The text is the key under which events are counted, so the number in it keeps different
    // controllers apart.
    drop("controller " + std::to_string(number) + (name ? std::string(" (") + name + ")" : std::string()));
}

bool Converter::run(Conversion& c, std::string& error) {
    std::fill(std::begin(cmfProgram_), std::end(cmfProgram_), -1);
    std::vector<Timed> events;
    for (size_t t = 0; t < file_.tracks.size(); ++t)
        for (const MidiEvent& e : file_.tracks[t]) events.push_back({e.tick, t, &e});
    // Must be stable: events of one tick keep their order within a track, and lower tracks come
    // first. Otherwise a program change could land behind the note it is meant for.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    // The whole song is searched beforehand, since the mode is sent once at the start and decides
    // both the number of melodic voices and the channels handed out. Only a struck note that has a
    // rhythm sound turns it on.
    for (const Timed& t : events)
        if ((t.event->status & 0xF0) == 0x90 && t.event->data2 && (t.event->status & 0x0F) == kPercussionChannel &&
            drumFor(t.event->data1).drum != NoDrum)
            rhythm_ = true;
    voices_ = rhythm_ ? kMelodicVoicesWithRhythm : kMelodicVoices;
    // Rhythm mode on or off at the very start: a player that plays the first events
    // before the first wait still keeps the song's timing.
    emit({0xB0 | kFirstDrumChannel, 0x67, uint8_t(rhythm_)});

    uint64_t end = 0;
    for (const Timed& t : events) {
        const MidiEvent& e = *t.event;
        now_ = tempo_.cmfTick(t.tick);
        // Counts events that send nothing too, such as the end of a track, so a silence at the end
        // of the song is kept.
        end = std::max(end, now_);
        int channel = e.status & 0x0F;
        switch (e.status & 0xF0) {
        case 0x80: noteOff(channel, e.data1); continue;
        case 0x90:
            // A note-on of velocity 0 is a note-off in MIDI.
            if (e.data2) noteOn(channel, e.data1, e.data2);
            else noteOff(channel, e.data1);
            continue;
        case 0xA0: drop("key pressure"); continue;
        case 0xB0: controller(channel, e.data1, e.data2); continue;
        case 0xC0:
            // Only remembered here: which CMF program is sent depends on the loudness as well, so
            // that waits for the next note.
            if (rhythm_ && channel == kPercussionChannel) drop("program changes of the percussion channel");
            else channels_[channel].program = e.data1;
            continue;
        case 0xD0: drop("channel pressure"); continue;
        // The first data byte holds the low seven bits: 00 40 is 8192, the centre.
        case 0xE0: pitchBend(channel, e.data1 | e.data2 << 7); continue;
        default: break;
        }
        if (e.status == 0xFF && (e.data1 == 0x51 || e.data1 == 0x2F)) continue;  // the tempo map; track ends
        drop(e.status == 0xFF ? "meta events (texts, names, signatures)" : "system exclusive messages");
    }

    c.song.version = 0x0101;
    c.song.runningStatus = true;
    c.song.ticksPerSecond = kCmfTicksPerSecond;
    // The length of the first quarter note at the tempo in force there. SMPTE time knows no
    // quarter, so it gets a fixed count below.
    uint64_t quarter = tempo_.cmfTick(file_.smpte ? 0 : file_.division);
    // The lower limit of 1 also keeps the division in the next line from dividing by zero.
    c.song.ticksPerQuarter = uint16_t(std::clamp<uint64_t>(file_.smpte ? 110 : quarter, 1, 0xFFFF));
    c.song.basicTempo = uint16_t(60 * kCmfTicksPerSecond / c.song.ticksPerQuarter);
    uint64_t at = 0;
    for (Output& o : out_) {
        if (o.tick - at > kLongestDelta) return error = "a pause too long for CMF (over 14 days)", false;
        c.song.events.push_back({uint32_t(o.tick - at), std::move(o.bytes)});
        at = o.tick;
    }
    if (end - at > kLongestDelta) return error = "a pause too long for CMF (over 14 days)", false;
    // The end mark carries the rest of the time up to the last MIDI event.
    c.song.events.push_back({uint32_t(end - at), {0xFF, 0x2F, 0x00}});
    c.song.instruments = instruments_;
    c.rhythmMode = rhythm_;
    c.notes = notes_;
    c.notesGaveWay = gaveWay_;
    c.velocityLevels = levels_;
    c.dropped = dropped_;
    return true;
}

}  // namespace

// Builds the list of tempo changes with the time passed up to each one. Tempo events may stand in
// any track, so all are gathered and sorted by tick; a change with fewer than three bytes of
// payload is skipped.
TempoMap::TempoMap(const MidiFile& file) : division_(file.division), smpte_(file.smpte) {
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    for (const auto& track : file.tracks)
        for (const MidiEvent& e : track)
            if (e.status == 0xFF && e.data1 == 0x51 && e.payload.size() >= 3)
                tempos.emplace_back(e.tick, uint32_t(e.payload[0]) << 16 | uint32_t(e.payload[1]) << 8 | e.payload[2]);
    std::stable_sort(tempos.begin(), tempos.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // This entry at tick 0 makes sure that any tick has a change at or before it, which elapsed
    // relies on. A tempo event at tick 0 replaces its value.
    changes_.push_back({0, 0, kDefaultTempo});
    for (auto [tick, tempo] : tempos) {
        const Change& last = changes_.back();
        // Time is kept as microseconds times the division, so it stays a whole number: 480 ticks
        // at tempo 500000 add 240000000, which divided by a division of 480 is half a second.
        uint64_t at = last.elapsed + (tick - last.tick) * last.tempo;
        if (tick == last.tick) changes_.back().tempo = tempo;  // the later of two at one tick holds
        else changes_.push_back({tick, at, tempo});
    }
}

uint64_t TempoMap::elapsed(uint64_t midiTick) const {
    // With SMPTE time the division is in ticks per second, so a tick is worth 1000000 in the same
    // unit and tempo events have no effect.
    if (smpte_) return midiTick * 1000000;
    // Finds the first change after the tick; the one before it is in force. A change exactly at
    // the tick already counts.
    auto it = std::upper_bound(changes_.begin(), changes_.end(), midiTick,
                               [](uint64_t t, const Change& c) { return t < c.tick; });
    const Change& c = *std::prev(it);
    return c.elapsed + (midiTick - c.tick) * c.tempo;
}

uint64_t TempoMap::cmfTick(uint64_t midiTick) const {
    // Rounded to the nearest tick of absolute time, so no error adds up along the song.
    unsigned __int128 scaled = (unsigned __int128)elapsed(midiTick) * 1193180;
    // The products need 128 bits: ten hours at a division of 480 come to about 2 x 10^19, more
    // than 64 bits hold.
    unsigned __int128 unit = (unsigned __int128)division_ * 1000000 * kDriverDivisor;
    // Adding half a unit before dividing rounds to the nearest; both sides are doubled so that the
    // half stays whole.
    return uint64_t((scaled * 2 + unit) / (unit * 2));
}

uint64_t TempoMap::microseconds(uint64_t midiTick) const { return elapsed(midiTick) / division_; }

std::optional<Conversion> convertMidi(const MidiFile& file, const OplBank& bank, std::string& error) {
    // As many steps of loudness as keep the copies of the instruments within the 128
    // programs a CMF channel can select.
    for (int levels = 16;; levels /= 2) {
        // A fresh converter for each try, with 16, 8, 4, 2 and then 1 steps, because the last run
        // left its state and output behind.
        Converter converter(file, bank, levels);
        Conversion c;
        if (!converter.run(c, error)) return std::nullopt;
        if (converter.variantCount() <= 128 || levels == 1) {
            // Even one step can be too many: 128 melodic programs and five drums would make 133.
            if (converter.variantCount() > 128) return error = "more than 128 instruments", std::nullopt;
            return c;
        }
    }
}

}  // namespace midi
