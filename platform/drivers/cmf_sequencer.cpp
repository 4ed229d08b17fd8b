/*
 * Plays a CMF song from the machine's memory on an OPL chip. After start(), tick() is called once
 * per time unit: it counts wait_ down and at zero lets event() read the next events, which become
 * register writes through opl(). Each channel has a wanted program and each voice remembers the
 * one it holds, so a melodic voice is loaded only when the two differ. In rhythm mode voices 6 to
 * 8 leave the melodic pool and sound as five percussion instruments, switched by bits in register
 * BDh. The end of the song, or a byte that is no event, leads to stop(), which calls ended_.
 */
#include "platform/drivers/cmf_sequencer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"

namespace pc {
namespace {

constexpr int kMelodicVoicesInRhythmMode = 6;
constexpr int kFirstRhythmChannel = 11;  // bass drum, snare, tom, cymbal, hi-hat
// Register offset of each voice's first operator, the modulator; the carrier lies 3 higher, so
// voice 3 uses 08h and 0Bh.
constexpr uint8_t kOperator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// Percussion of channels 11..15: its bit in register BDh, its voice and its operator
// (the bass drum uses both operators of voice 6).
constexpr uint8_t kRhythmBit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
// Snare and hi-hat share voice 7, tom and cymbal voice 8, so each pair sounds at the frequency set
// last.
constexpr int kRhythmVoice[5] = {6, 7, 8, 8, 7};
constexpr uint8_t kRhythmOperator[5] = {0x10, 0x14, 0x12, 0x15, 0x11};

// Used for programs beyond the file's table: a plain, soft organ tone.
constexpr std::array<uint8_t, 11> kDefaultInstrument = {0x01, 0x01, 0x1A, 0x00, 0xF2, 0xF2,
                                                        0x54, 0x54, 0x00, 0x00, 0x0C};

}  // namespace

// Returns the block (octave) in bits 10 to 12 and the 10-bit frequency number below it. Note 69 is
// 440 Hz: blocks 0 to 3 give numbers above 1023, block 4 gives 580, so the word is 1244h. The
// lowest block that fits is taken because it gives the finest pitch steps.
uint16_t cmfFrequencyWord(int note, int transpose) {
    double hz = 440.0 * std::pow(2.0, (double(note - 69) + transpose / 128.0) / 12.0);
    for (int block = 0; block < 8; ++block) {
        double f = hz * double(1 << (20 - block)) / 49716.0;
        if (f < 1023.5 || block == 7) {
            // Block 7 is taken even when the number does not fit, so very high notes are held at
            // 1023; note 127 would need about 2067.
            int fnum = std::min(1023, int(std::lround(f)));
            return uint16_t((block << 10) | fnum);
        }
    }
    return 0;
}

CmfSequencer::CmfSequencer(uint16_t port, std::function<void(uint8_t)> marker, std::function<void()> ended)
    : port_(port), marker_(std::move(marker)), ended_(std::move(ended)) {}

void CmfSequencer::opl(uint8_t reg, uint8_t value) {
    // The register number has to go out before the value, since the chip stores the value in the
    // register selected last.
    outb(uint16_t(port_ + 8), reg);
    outb(uint16_t(port_ + 9), value);
}

uint8_t CmfSequencer::musicByte() {
    if (musicAt_ >= musicEnd_) {
        // Past the end the reader gets zeros and the position stays; tick() sees the flag and ends
        // the song.
        overrun_ = true;
        return 0;
    }
    return *memoryAt(musicAt_++);
}

uint32_t CmfSequencer::musicVariableLength() {
    uint32_t v = 0;
    // Seven bits per byte, highest first, and a set top bit means another byte follows: 81h 48h is
    // 1 * 128 + 72 = 200. Four bytes at most are read.
    for (int i = 0; i < 4; ++i) {
        uint8_t b = musicByte();
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return v;
}

CmfSequencer::Instrument CmfSequencer::instrument(int program) const {
    if (program >= 0 && program < instrumentCount_) {
        Instrument i{};
        // Table entries are 16 bytes apart, though only the first 11 bytes are used; program 2
        // starts at byte 32.
        const uint8_t* p = memoryAt(instrumentTable_ + uint32_t(program) * 16);
        for (size_t k = 0; k < i.size(); ++k) i[k] = p[k];
        return i;
    }
    return kDefaultInstrument;
}

void CmfSequencer::loadVoice(int v, const Instrument& i) {
    uint8_t m = kOperator[v], c = uint8_t(kOperator[v] + 3);
    opl(uint8_t(0x20 + m), i[0]);
    opl(uint8_t(0x20 + c), i[1]);
    opl(uint8_t(0x40 + m), i[2]);
    opl(uint8_t(0x40 + c), i[3]);
    opl(uint8_t(0x60 + m), i[4]);
    opl(uint8_t(0x60 + c), i[5]);
    opl(uint8_t(0x80 + m), i[6]);
    opl(uint8_t(0x80 + c), i[7]);
    opl(uint8_t(0xE0 + m), i[8]);
    opl(uint8_t(0xE0 + c), i[9]);
    // Register C0h exists once per voice, not per operator, so it is indexed by the voice number.
    opl(uint8_t(0xC0 + v), i[10]);
}

// A single operator of a percussion sound takes the instrument's modulator values.
void CmfSequencer::loadOperator(uint8_t op, const Instrument& i) {
    opl(uint8_t(0x20 + op), i[0]);
    opl(uint8_t(0x40 + op), i[2]);
    opl(uint8_t(0x60 + op), i[4]);
    opl(uint8_t(0x80 + op), i[6]);
    opl(uint8_t(0xE0 + op), i[8]);
}

void CmfSequencer::setVoiceFrequency(int v, uint16_t word, bool keyOn) {
    // Kept without the key bit 20h, so that keyOff() can release the note without changing its
    // pitch while it fades. For the word 1244h, A0h gets 44h and B0h gets 12h, or 32h with the key
    // on.
    voices_[v].keyByte = uint8_t((word >> 8) & 0x1F);
    opl(uint8_t(0xA0 + v), uint8_t(word));
    opl(uint8_t(0xB0 + v), uint8_t(voices_[v].keyByte | (keyOn ? 0x20 : 0)));
}

int CmfSequencer::melodicVoices() const { return rhythmMode_ ? kMelodicVoicesInRhythmMode : kVoices; }

void CmfSequencer::keyOff(int v) {
    Voice& voice = voices_[v];
    if (!voice.on) return;
    voice.on = false;
    // For a silent voice the age is the time of its release, so chooseVoice() takes the one that
    // has been fading longest.
    voice.age = ++clock_;
    opl(uint8_t(0xB0 + v), voice.keyByte);
}

// Looks first for a voice already playing this very note, then for a silent voice with the right
// instrument, then for any silent voice, and last takes a sounding one.
int CmfSequencer::chooseVoice(int channel, int note) {
    int n = melodicVoices();
    for (int v = 0; v < n; ++v)
        if (voices_[v].on && voices_[v].channel == channel && voices_[v].note == note) return v;
    int best = -1;
    // A silent voice, preferably one that already holds the channel's instrument.
    for (int pass = 0; pass < 2 && best < 0; ++pass)
        for (int v = 0; v < n; ++v) {
            const Voice& voice = voices_[v];
            if (voice.on || (pass == 0 && voice.program != program_[channel])) continue;
            if (best < 0 || voice.age < voices_[best].age) best = v;
        }
    if (best >= 0) return best;
    // All voices sound here, so the smallest age belongs to the note that started longest ago, and
    // that one is cut off.
    for (int v = 0; v < n; ++v)
        if (best < 0 || voices_[v].age < voices_[best].age) best = v;
    return best;
}

void CmfSequencer::rhythmNoteOn(int drum, int note) {
    int v = kRhythmVoice[drum];
    Instrument i = instrument(program_[kFirstRhythmChannel + drum]);
    if (drum == 0) loadVoice(v, i);
    else loadOperator(kRhythmOperator[drum], i);
    // The key bit stays off: percussion is started by its bit in BDh, and the voice only supplies
    // the pitch.
    setVoiceFrequency(v, cmfFrequencyWord(note, transpose_[kFirstRhythmChannel + drum]), false);
    // The chip starts a sound when its bit goes from 0 to 1, so the bit is written as 0 first;
    // otherwise a repeated beat would not be heard anew. The 20h in both writes keeps the chip in
    // rhythm mode.
    rhythmBits_ &= uint8_t(~kRhythmBit[drum]);
    opl(0xBD, uint8_t(0x20 | rhythmBits_));
    rhythmBits_ |= kRhythmBit[drum];
    opl(0xBD, uint8_t(0x20 | rhythmBits_));
}

void CmfSequencer::rhythmNoteOff(int drum) {
    rhythmBits_ &= uint8_t(~kRhythmBit[drum]);
    opl(0xBD, uint8_t(0x20 | rhythmBits_));
}

void CmfSequencer::noteOn(int channel, int note) {
    if (rhythmMode_ && channel >= kFirstRhythmChannel) {
        rhythmNoteOn(channel - kFirstRhythmChannel, note);
        return;
    }
    int v = chooseVoice(channel, note);
    Voice& voice = voices_[v];
    if (voice.on) opl(uint8_t(0xB0 + v), voice.keyByte);  // retrigger
    if (voice.program != program_[channel]) {
        loadVoice(v, instrument(program_[channel]));
        voice.program = program_[channel];
    }
    voice.on = true;
    voice.channel = channel;
    voice.note = note;
    voice.age = ++clock_;
    setVoiceFrequency(v, cmfFrequencyWord(note, transpose_[channel]), true);
}

void CmfSequencer::noteOff(int channel, int note) {
    if (rhythmMode_ && channel >= kFirstRhythmChannel) {
        rhythmNoteOff(channel - kFirstRhythmChannel);
        return;
    }
    // A note whose voice was taken by another finds no match here, so its late note-off does not
    // cut the newer note.
    for (int v = 0; v < kVoices; ++v)
        if (voices_[v].on && voices_[v].channel == channel && voices_[v].note == note) keyOff(v);
}

// The key bit is already set on these voices, so writing it again changes the pitch without
// restarting the note.
void CmfSequencer::retune(int channel) {
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices_[v];
        if (voice.on && voice.channel == channel)
            setVoiceFrequency(v, cmfFrequencyWord(voice.note, transpose_[channel]), true);
    }
}

void CmfSequencer::setRhythmMode(bool on) {
    if (on == rhythmMode_) return;
    // Done before the switch, so that no melodic note goes on sounding in a voice the percussion
    // takes over.
    for (int v = kMelodicVoicesInRhythmMode; v < kVoices; ++v) keyOff(v);
    rhythmMode_ = on;
    rhythmBits_ = 0;
    opl(0xBD, on ? 0x20 : 0x00);
    // Voices 6..8 are the percussion's now, and their instruments are not melodic ones.
    for (int v = kMelodicVoicesInRhythmMode; v < kVoices; ++v) voices_[v].program = -1;
}

void CmfSequencer::controller(int channel, uint8_t number, uint8_t value) {
    switch (number) {
    case 0x66:  // marker: the status byte shows it
        if (value) marker_(value);
        break;
    case 0x67: setRhythmMode(value != 0); break;
    case 0x68:  // transpose up, 1/128 semitone
        // A value of 64 raises the channel by half a semitone, and notes already sounding follow
        // at once.
        transpose_[channel] = value;
        retune(channel);
        break;
    case 0x69:  // transpose down
        transpose_[channel] = -int(value);
        retune(channel);
        break;
    case 0x7B:  // all notes off
        // Percussion in rhythm mode is not reached, since its notes do not mark a voice as on.
        for (int v = 0; v < kVoices; ++v)
            if (voices_[v].channel == channel) keyOff(v);
        break;
    default: break;
    }
}

void CmfSequencer::silenceAll() {
    for (int v = 0; v < kVoices; ++v) keyOff(v);
    if (rhythmMode_) {
        rhythmBits_ = 0;
        opl(0xBD, 0x20);
    }
}

void CmfSequencer::stop() {
    silenceAll();
    playing_ = false;
    ended_();
}

// One event of the music block.
void CmfSequencer::event() {
    uint8_t status = musicByte();
    if (status < 0x80) {  // running status: that byte was the first data byte
        // The byte is put back for the data reads below. After 90h 3Ch 7Fh, an event that begins
        // with 3Eh is another note-on, for note 3Eh. Status bytes from F0h up are not remembered.
        --musicAt_;
        status = runningStatus_;
    } else if (status < 0xF0) {
        runningStatus_ = status;
    }
    int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: {
        uint8_t note = musicByte();
        musicByte();
        noteOff(channel, note);
        return;
    }
    case 0x90: {
        uint8_t note = musicByte();
        // The velocity only tells on from off, as a note-on with velocity 0 ends the note; it does
        // not change the loudness.
        uint8_t velocity = musicByte();
        if (velocity) noteOn(channel, note);
        else noteOff(channel, note);
        return;
    }
    case 0xA0:
    case 0xE0:  // aftertouch and pitch wheel are not played
        musicByte();
        musicByte();
        return;
    case 0xB0: {
        uint8_t number = musicByte();
        uint8_t value = musicByte();
        controller(channel, number, value);
        return;
    }
    // Only recorded here: notes already sounding keep their instrument, and the next note-on loads
    // the new one.
    case 0xC0: program_[channel] = musicByte(); return;
    case 0xD0: musicByte(); return;
    default: break;
    }
    if (status == 0xFF) {
        uint8_t type = musicByte();
        uint32_t length = musicVariableLength();
        // The contents are skipped whatever the type. A length that leads past the block is
        // noticed by the next musicByte().
        musicAt_ += length;
        if (type == 0x2F) stop();
        return;
    }
    if (status == 0xF0 || status == 0xF7) {
        musicAt_ += musicVariableLength();
        return;
    }
    stop();  // not a CMF event: the block ends here
}

void CmfSequencer::tick() {
    // A block that never lets time pass is cut short rather than holding the timer.
    for (int guard = 0; playing_ && wait_ == 0 && !overrun_ && guard < 4096; ++guard) {
        // At most 4096 events run in one tick. When that limit is reached wait_ is still 0, and
        // the next tick goes on from the same place.
        event();
        // A delay follows each event, and 0 means the next event belongs to this same tick. After
        // a stop there is no delay to read.
        if (playing_) wait_ = musicVariableLength();
    }
    // Events that run off the end of the block end the music there, as its end does.
    if (playing_ && overrun_) {
        stop();
        return;
    }
    // The tick that played the event counts as the first of its delay: a delay of 3 leaves 2 here,
    // and the next event plays three ticks later.
    if (playing_ && wait_ > 0) --wait_;
}

void CmfSequencer::start(uint32_t music, uint32_t end) {
    musicAt_ = music;
    // The first address after the block, which is itself not read.
    musicEnd_ = end;
    overrun_ = false;
    // No status is remembered yet, so a block whose first event begins with a data byte is taken
    // as no event and stops.
    runningStatus_ = 0;
    silenceAll();
    // A song starts melodic, untransposed and on program 0, whatever the last one set.
    setRhythmMode(false);
    for (int c = 0; c < 16; ++c) {
        program_[c] = 0;
        transpose_[c] = 0;
    }
    // The block opens with the delay before its first event; it is read after musicAt_ and
    // overrun_ are set.
    wait_ = musicVariableLength();
    playing_ = true;
}

void CmfSequencer::setInstruments(uint32_t table, uint16_t count) {
    // Only the address is kept, and instrument() reads the table when a voice is loaded, so the
    // table has to stay in memory while songs use it.
    instrumentTable_ = table;
    instrumentCount_ = count;
    // The same program number may now mean another instrument, so what the voices hold no longer
    // counts.
    for (auto& v : voices_) v.program = -1;  // reload on the next note
}

void CmfSequencer::resetChip() {
    for (int v = 0; v < kVoices; ++v) {
        voices_[v] = Voice{};
        // Written for each voice without asking whether it is on, since the chip may be sounding
        // something this object did not start.
        opl(uint8_t(0xB0 + v), 0);
    }
    for (int r = 0x20; r <= 0xF5; ++r)
        if ((r & 0xE0) != 0xA0 && r != 0xBD) opl(uint8_t(r), r >= 0x40 && r < 0x60 ? 0x3F : 0x00);
    // Without this bit the chip ignores the waveforms that loadVoice() and loadOperator() write
    // from E0h up.
    opl(0x01, 0x20);  // waveform select on
    opl(0x08, 0x00);
    opl(0xBD, 0x00);
    rhythmMode_ = false;
    rhythmBits_ = 0;
    for (int c = 0; c < 16; ++c) {
        program_[c] = 0;
        transpose_[c] = 0;
    }
}

}  // namespace pc
