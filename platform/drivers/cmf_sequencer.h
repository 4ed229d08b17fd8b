// The CMF sequencer of the FM music driver: reads the music block's events (delta
// times, notes, program changes, the CMF controllers, end of track) from memory one
// timer tick at a time and plays them on the OPL2 chip at the card's base + 8/+ 9:
// nine melodic voices, or six and the five percussion sounds of rhythm mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace pc {

class CmfSequencer {
public:
    // `marker` receives the value of a marker controller (66h); `ended` is told
    // when the music has stopped, after the chip was silenced.
    CmfSequencer(uint16_t port, std::function<void(uint8_t)> marker, std::function<void()> ended);

    bool playing() const { return playing_; }

    // Silences every channel and puts the chip's registers, the programs, the
    // transpositions and rhythm mode to their start values.
    void resetChip();
    // The instrument table: `count` records of 16 bytes at a linear address.
    void setInstruments(uint32_t table, uint16_t count);
    // Starts the music block at a linear address (it begins with a delta time),
    // melodic, untransposed and on program 0 in every channel. Nothing at or after
    // `end` is read: events that run into it end the music there.
    void start(uint32_t music, uint32_t end = 0x100000);
    // Ends the music: all keys off, then `ended`.
    void stop();
    // One clock tick: the events that are due, then the wait for the next one.
    void tick();
    // How many ticks from now only count the wait down (no event, nothing written).
    uint32_t ticksWithoutEvents() const { return playing_ ? wait_ : 0; }

private:
    static constexpr int kVoices = 9;

    struct Voice {
        bool on = false;
        int channel = -1;
        int note = 0;
        int program = -1;     // instrument loaded into the voice
        uint32_t age = 0;     // when it last started or stopped
        uint8_t keyByte = 0;  // register B0h value without the key-on bit
    };
    using Instrument = std::array<uint8_t, 11>;

    void opl(uint8_t reg, uint8_t value);
    uint8_t musicByte();
    uint32_t musicVariableLength();
    Instrument instrument(int program) const;
    void loadVoice(int v, const Instrument& i);
    void loadOperator(uint8_t op, const Instrument& i);
    void setVoiceFrequency(int v, uint16_t word, bool keyOn);
    int melodicVoices() const;
    void keyOff(int v);
    int chooseVoice(int channel, int note);
    void rhythmNoteOn(int drum, int note);
    void rhythmNoteOff(int drum);
    void noteOn(int channel, int note);
    void noteOff(int channel, int note);
    void retune(int channel);
    void setRhythmMode(bool on);
    void controller(int channel, uint8_t number, uint8_t value);
    void silenceAll();
    void event();

    uint16_t port_;
    std::function<void(uint8_t)> marker_;
    std::function<void()> ended_;
    uint32_t instrumentTable_ = 0;  // linear address
    uint16_t instrumentCount_ = 0;
    bool playing_ = false;
    uint32_t musicAt_ = 0;  // linear address of the next byte of the music block
    uint32_t musicEnd_ = 0;
    bool overrun_ = false;  // an event or a wait ran into the end
    uint32_t wait_ = 0;
    uint8_t runningStatus_ = 0;
    bool rhythmMode_ = false;
    uint8_t rhythmBits_ = 0;
    int program_[16] = {};
    int transpose_[16] = {};  // 1/128 semitone
    Voice voices_[kVoices];
    uint32_t clock_ = 0;
};

// Block (bits 10-12) and F-number (bits 0-9) of a note, MIDI numbering (69 = 440 Hz),
// moved by `transpose` 1/128 semitones.
uint16_t cmfFrequencyWord(int note, int transpose);

}  // namespace pc
