// The resident FM music driver: plays the music block of a CMF file on the OPL2 chip
// from the timer interrupt, which it takes over at the rate the program sets and
// chains to the previous handler so the BIOS tick keeps its 18.2 Hz.
#include "platform/fm_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/cpu.h"
#include "platform/memory.h"

namespace pc {
namespace {

// Turns a stream of timed events in the program's memory into OPL2 register writes, with its
// playing state in the one global driver. startResidentDriver resets that state, finds a free
// interrupt number and hooks it along with int 08h. The program then calls driverCall with the
// function in BX to give the status address, instrument table and timer divisor and to start the
// music. From there timerInterrupt does the work: musicTick counts down the wait, musicEvent
// decodes events, and noteOn and noteOff choose voices and key them. endMusic silences the chip
// and slows the timer again.
constexpr uint16_t kEntryOffset = 0x0100;
constexpr uint16_t kSignatureOffset = 0x0103;
constexpr uint16_t kTimerOffset = 0x0110;
// 20h paragraphs are 512 bytes, which must hold the entry, the signature at 103h to 107h and the
// timer code at 110h.
constexpr uint16_t kSegmentParagraphs = 0x20;
constexpr uint16_t kResident = 0x3100;

constexpr int kVoices = 9;
constexpr int kMelodicVoicesInRhythmMode = 6;
constexpr int kFirstRhythmChannel = 11;  // bass drum, snare, tom, cymbal, hi-hat
constexpr uint8_t kOperator[kVoices] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// Percussion of channels 11..15: its bit in register BDh, its voice and its operator
// (the bass drum uses both operators of voice 6).
constexpr uint8_t kRhythmBit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
// Snare and hi-hat share voice 7, tom and cymbal share voice 8, so the pitch of the last one
// struck holds for both.
constexpr int kRhythmVoice[5] = {6, 7, 8, 8, 7};
constexpr uint8_t kRhythmOperator[5] = {0x10, 0x14, 0x12, 0x15, 0x11};

using Instrument = std::array<uint8_t, 11>;
// Used for programs beyond the file's table: a plain, soft organ tone.
constexpr Instrument kDefaultInstrument = {0x01, 0x01, 0x1A, 0x00, 0xF2, 0xF2, 0x54, 0x54, 0x00, 0x00, 0x0C};

struct Voice {
    bool on = false;
    int channel = -1;
    int note = 0;
    int program = -1;         // instrument loaded into the voice
    uint32_t age = 0;         // when it last started or stopped
    // Kept so that keyOff can clear the key-on bit while the released note fades at its own pitch.
    uint8_t keyByte = 0;      // register B0h value without the key-on bit
};

struct Driver {
    bool installed = false;
    uint16_t port = 0x220;
    uint16_t segment = 0;
    uint8_t interrupt = 0;
    uint16_t result = 0;
    FarPtr oldTimer;
    FarPtr status;
    uint32_t instrumentTable = 0;  // linear address
    uint16_t instrumentCount = 0;
    uint16_t divisor = 0;          // timer divisor while music plays (0 = 65536)
    uint32_t chainCount = 0;

    bool playing = false;
    uint32_t musicAt = 0;  // linear address of the next byte of the music block
    // Timer ticks left before the event at musicAt; at 0 it is played on the next tick.
    uint32_t wait = 0;
    uint8_t runningStatus = 0;
    bool rhythmMode = false;
    uint8_t rhythmBits = 0;
    int program[16] = {};
    int transpose[16] = {};  // 1/128 semitone
    Voice voices[kVoices];
    int rhythmNote[5] = {};
    // Goes up by one at each note start or stop and stamps Voice::age, so a smaller age means
    // longer ago.
    uint32_t clock = 0;
};

Driver driver;
std::string portText = "220";

// The register number must go out first, since the data port writes to whichever register was
// selected last.
void opl(uint8_t reg, uint8_t value) {
    outb(uint16_t(driver.port + 8), reg);
    outb(uint16_t(driver.port + 9), value);
}

uint8_t musicByte() { return *memoryAt(driver.musicAt++); }

// Seven bits per byte, highest first, with bit 7 set on all but the last: 81h 48h gives 1 * 128 +
// 72 = 200. Reading stops after four bytes even if bit 7 is still set, so the result stays below
// 2^28.
uint32_t musicVariableLength() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = musicByte();
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return v;
}

void setStatus(uint8_t value) {
    if (!driver.status.isNull()) pokeb(driver.status, value);
}

void setTimerDivisor(uint16_t divisor) {
    outb(0x43, 0x36);  // channel 0, low then high byte, square wave
    outb(0x40, uint8_t(divisor));
    outb(0x40, uint8_t(divisor >> 8));
}

// Length of one timer period in input clocks of the timer chip, matching what setTimerDivisor
// programmed: the chip takes 0 as 65536, and so does this.
uint32_t timerReload() {
    if (!driver.playing) return 65536;
    return driver.divisor ? driver.divisor : 65536;
}

// Table records are 16 bytes apart and the first 11 are used, so program 3 starts at byte 48. The
// bytes are read from the program's memory at each call.
Instrument instrument(int program) {
    if (program >= 0 && program < driver.instrumentCount) {
        Instrument i{};
        const uint8_t* p = memoryAt(driver.instrumentTable + uint32_t(program) * 16);
        for (size_t k = 0; k < i.size(); ++k) i[k] = p[k];
        return i;
    }
    return kDefaultInstrument;
}

// The second operator of a voice sits three above the first: voice 3 uses 08h and 0Bh. The last
// byte goes to a register numbered by voice, not by operator.
void loadVoice(int v, const Instrument& i) {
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
    opl(uint8_t(0xC0 + v), i[10]);
}

// A single operator of a percussion sound takes the instrument's modulator values.
void loadOperator(uint8_t op, const Instrument& i) {
    opl(uint8_t(0x20 + op), i[0]);
    opl(uint8_t(0x40 + op), i[2]);
    opl(uint8_t(0x60 + op), i[4]);
    opl(uint8_t(0x80 + op), i[6]);
    opl(uint8_t(0xE0 + op), i[8]);
}

// Block and F-number of a note (MIDI numbering, 69 = 440 Hz) moved by 1/128 semitones.
uint16_t frequencyWord(int note, int transpose) {
    double hz = 440.0 * std::pow(2.0, (double(note - 69) + transpose / 128.0) / 12.0);
    for (int block = 0; block < 8; ++block) {
        double f = hz * double(1 << (20 - block)) / 49716.0;
        if (f < 1023.5 || block == 7) {
            int fnum = std::min(1023, int(std::lround(f)));
            return uint16_t((block << 10) | fnum);
        }
    }
    return 0;
}

// The low byte goes first because the B0h write also carries the key-on bit, and a note should
// start with its whole frequency in place.
void setVoiceFrequency(int v, uint16_t word, bool keyOn) {
    driver.voices[v].keyByte = uint8_t((word >> 8) & 0x1F);
    opl(uint8_t(0xA0 + v), uint8_t(word));
    opl(uint8_t(0xB0 + v), uint8_t(driver.voices[v].keyByte | (keyOn ? 0x20 : 0)));
}

int melodicVoices() { return driver.rhythmMode ? kMelodicVoicesInRhythmMode : kVoices; }

void keyOff(int v) {
    Voice& voice = driver.voices[v];
    if (!voice.on) return;
    voice.on = false;
    voice.age = ++driver.clock;
    opl(uint8_t(0xB0 + v), voice.keyByte);
}

// A voice already sounding this note on this channel is taken first, so a repeated note does not
// use up a second one. Then comes the silent voice that has been quiet longest, and if none is
// silent the voice that started longest ago loses its note. There are at least six voices to
// search, so the result is never -1.
int chooseVoice(int channel, int note) {
    int n = melodicVoices();
    for (int v = 0; v < n; ++v)
        if (driver.voices[v].on && driver.voices[v].channel == channel && driver.voices[v].note == note) return v;
    int best = -1;
    // A silent voice, preferably one that already holds the channel's instrument.
    for (int pass = 0; pass < 2 && best < 0; ++pass)
        for (int v = 0; v < n; ++v) {
            const Voice& voice = driver.voices[v];
            if (voice.on || (pass == 0 && voice.program != driver.program[channel])) continue;
            if (best < 0 || voice.age < driver.voices[best].age) best = v;
        }
    if (best >= 0) return best;
    for (int v = 0; v < n; ++v)
        if (best < 0 || driver.voices[v].age < driver.voices[best].age) best = v;
    return best;
}

void rhythmNoteOn(int drum, int note) {
    int v = kRhythmVoice[drum];
    Instrument i = instrument(driver.program[kFirstRhythmChannel + drum]);
    if (drum == 0) loadVoice(v, i);
    else loadOperator(kRhythmOperator[drum], i);
    driver.rhythmNote[drum] = note;
    setVoiceFrequency(v, frequencyWord(note, driver.transpose[kFirstRhythmChannel + drum]), false);
    // The bit is cleared and written before it is set again, because the chip starts a drum when
    // its bit goes from 0 to 1. A snare hit with no other drum on writes 20h, then 28h.
    driver.rhythmBits &= uint8_t(~kRhythmBit[drum]);
    opl(0xBD, uint8_t(0x20 | driver.rhythmBits));
    driver.rhythmBits |= kRhythmBit[drum];
    opl(0xBD, uint8_t(0x20 | driver.rhythmBits));
}

void rhythmNoteOff(int drum) {
    driver.rhythmBits &= uint8_t(~kRhythmBit[drum]);
    opl(0xBD, uint8_t(0x20 | driver.rhythmBits));
}

void noteOn(int channel, int note) {
    if (driver.rhythmMode && channel >= kFirstRhythmChannel) {
        rhythmNoteOn(channel - kFirstRhythmChannel, note);
        return;
    }
    int v = chooseVoice(channel, note);
    Voice& voice = driver.voices[v];
    // The chip starts an envelope when the key goes from off to on, so a voice that is still
    // sounding must be released first.
    if (voice.on) opl(uint8_t(0xB0 + v), voice.keyByte);  // retrigger
    // Saves eleven register writes when the voice still holds this instrument.
    if (voice.program != driver.program[channel]) {
        loadVoice(v, instrument(driver.program[channel]));
        voice.program = driver.program[channel];
    }
    voice.on = true;
    voice.channel = channel;
    voice.note = note;
    voice.age = ++driver.clock;
    setVoiceFrequency(v, frequencyWord(note, driver.transpose[channel]), true);
}

// In rhythm mode the note number is ignored and the channel alone picks the drum. A melodic note
// whose voice was taken by another finds no match and changes nothing.
void noteOff(int channel, int note) {
    if (driver.rhythmMode && channel >= kFirstRhythmChannel) {
        rhythmNoteOff(channel - kFirstRhythmChannel);
        return;
    }
    for (int v = 0; v < kVoices; ++v)
        if (driver.voices[v].on && driver.voices[v].channel == channel && driver.voices[v].note == note) keyOff(v);
}

// Writes the new pitch with the key still on, so the sounding notes shift without starting again.
void retune(int channel) {
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = driver.voices[v];
        if (voice.on && voice.channel == channel)
            setVoiceFrequency(v, frequencyWord(voice.note, driver.transpose[channel]), true);
    }
}

void setRhythmMode(bool on) {
    if (on == driver.rhythmMode) return;
    // Done before the mode changes hands, so that no melodic note keeps sounding on a voice the
    // percussion will use.
    for (int v = kMelodicVoicesInRhythmMode; v < kVoices; ++v) keyOff(v);
    driver.rhythmMode = on;
    driver.rhythmBits = 0;
    opl(0xBD, on ? 0x20 : 0x00);
    // Voices 6..8 are the percussion's now, and their instruments are not melodic ones.
    for (int v = kMelodicVoicesInRhythmMode; v < kVoices; ++v) driver.voices[v].program = -1;
}

void controller(int channel, uint8_t number, uint8_t value) {
    switch (number) {
    case 0x66:  // marker: the status byte shows it
        // A marker of 0 is ignored, as 0 in the status byte tells the program that the music has
        // ended.
        if (value) setStatus(value);
        break;
    case 0x67:
        setRhythmMode(value != 0);
        break;
    case 0x68:  // transpose up, 1/128 semitone
        driver.transpose[channel] = value;
        retune(channel);
        break;
    case 0x69:  // transpose down
        driver.transpose[channel] = -int(value);
        retune(channel);
        break;
    case 0x7B:  // all notes off
        for (int v = 0; v < kVoices; ++v)
            if (driver.voices[v].channel == channel) keyOff(v);
        break;
    default:
        break;
    }
}

void silenceAll() {
    for (int v = 0; v < kVoices; ++v) keyOff(v);
    if (driver.rhythmMode) {
        driver.rhythmBits = 0;
        // Bit 20h stays set: the drums stop but the chip remains in rhythm mode.
        opl(0xBD, 0x20);
    }
}

void endMusic() {
    silenceAll();
    driver.playing = false;
    setStatus(0);
    // 0 is the full 65536 count, the BIOS rate, which timerReload also reports once playing is
    // false.
    setTimerDivisor(0);
}

// One event of the music block.
void musicEvent() {
    uint8_t status = musicByte();
    if (status < 0x80) {  // running status: that byte was the first data byte
        // Steps back so that the cases below read the data byte again. If no status came before
        // it, runningStatus is still 0, no case matches and the music ends.
        --driver.musicAt;
        status = driver.runningStatus;
    } else if (status < 0xF0) {
        driver.runningStatus = status;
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
    case 0xC0:
        // Notes already sounding keep their instrument; the next noteOn loads the new one.
        driver.program[channel] = musicByte();
        return;
    case 0xD0:
        musicByte();
        return;
    default:
        break;
    }
    if (status == 0xFF) {
        uint8_t type = musicByte();
        uint32_t length = musicVariableLength();
        // The length skips the data of an event whatever its type, so unknown ones do no harm to
        // the reading position.
        driver.musicAt += length;
        if (type == 0x2F) endMusic();
        return;
    }
    if (status == 0xF0 || status == 0xF7) {
        driver.musicAt += musicVariableLength();
        return;
    }
    endMusic();  // not a CMF event: the block ends here
}

// Plays the events that are due, then counts this tick. An event followed by a wait of 3 leaves 2
// after its own tick, then 1, then 0, so the next event comes exactly three ticks later. The wait
// after an event is read only while playing, since nothing need follow the end event.
void musicTick() {
    // A block that never lets time pass is cut short rather than holding the timer.
    for (int guard = 0; driver.playing && driver.wait == 0 && guard < 4096; ++guard) {
        musicEvent();
        if (driver.playing) driver.wait = musicVariableLength();
    }
    if (driver.playing && driver.wait > 0) --driver.wait;
}

void timerInterrupt(Regs& r) {
    // Taken before musicTick, which may end the music and change the divisor; the period that has
    // just passed ran at the old one.
    uint32_t reload = timerReload();
    if (driver.playing) musicTick();
    driver.chainCount += reload;
    if (driver.chainCount >= 65536) {
        // The remainder is kept so that the BIOS clock does not drift. With a divisor of 30000 the
        // third interrupt reaches 90000, chains and leaves 24464.
        driver.chainCount -= 65536;
        // The old handler gets a copy, so its register changes do not reach the interrupted
        // program.
        Regs chained = r;
        callFar(driver.oldTimer, chained);  // the BIOS handler sends the end of interrupt
    } else {
        outb(0x20, 0x20);
    }
}

void resetChip() {
    for (int v = 0; v < kVoices; ++v) {
        driver.voices[v] = Voice{};
        opl(uint8_t(0xB0 + v), 0);
    }
    // Registers A0h to BFh are left out, as the keys are released above and BDh is written below.
    // Registers 40h to 5Fh get 3Fh, the greatest attenuation, so the operators start silent.
    for (int r = 0x20; r <= 0xF5; ++r)
        if ((r & 0xE0) != 0xA0 && r != 0xBD) opl(uint8_t(r), r >= 0x40 && r < 0x60 ? 0x3F : 0x00);
    opl(0x01, 0x20);  // waveform select on
    opl(0x08, 0x00);
    opl(0xBD, 0x00);
    driver.rhythmMode = false;
    driver.rhythmBits = 0;
    for (int c = 0; c < 16; ++c) {
        driver.program[c] = 0;
        driver.transpose[c] = 0;
    }
}

void stopMusic() {
    bool was = driver.playing;
    if (was) endMusic();
    else setStatus(0);
}

void driverCall(Regs& r) {
    switch (r.bx) {
    case 0:  // version
        r.ax = 0x0102;
        return;
    case 1:
        driver.status = FarPtr{r.dx, r.ax};
        return;
    case 2:
        // Just the address is kept, so the program must leave the table in place while notes may
        // still be loaded from it.
        driver.instrumentTable = FarPtr{r.dx, r.ax}.linear();
        driver.instrumentCount = r.cx;
        for (auto& v : driver.voices) v.program = -1;  // reload on the next note
        return;
    case 4:
        driver.divisor = r.ax;
        if (driver.playing) setTimerDivisor(driver.divisor);
        return;
    case 6:
        if (driver.playing) {
            r.ax = 1;
            return;
        }
        driver.musicAt = FarPtr{r.dx, r.ax}.linear();
        driver.runningStatus = 0;
        silenceAll();
        // The block opens with a wait. Position and wait are set before playing, the flag that
        // lets timerInterrupt read events.
        driver.wait = musicVariableLength();
        driver.playing = true;
        setStatus(0xFF);
        setTimerDivisor(driver.divisor);
        r.ax = 0;
        return;
    case 7:
        // AX is settled first because stopMusic clears the flag: 0 if music was playing, 1 if
        // there was none to stop.
        r.ax = driver.playing ? 0 : 1;
        stopMusic();
        return;
    case 8:
        stopMusic();
        resetChip();
        // With no table, instrument() gives the default tone for any program.
        driver.instrumentCount = 0;
        driver.divisor = 0;
        r.ax = 0;
        return;
    default:
        return;
    }
}

// Reads one to four hex digits in either case: "220" is 2 * 256 + 2 * 16 = 544. Empty or longer
// text, or any other character, gives 220h.
uint16_t parsePort(std::string_view text) {
    uint32_t v = 0;
    if (text.empty() || text.size() > 4) return 0x220;
    for (char c : text) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return 0x220;
        v = v * 16 + uint32_t(d);
    }
    return uint16_t(v);
}

bool vectorFree(uint8_t n) {
    FarPtr v = getVector(n);
    return v.isNull() || (v.segment == 0xF000 && v.offset == 0x0000);
}

}  // namespace

// The text is read when startResidentDriver runs, so a later change does not move a driver already
// started.
void setDriverPortText(std::string_view hexDigits) { portText = std::string(hexDigits); }

bool startResidentDriver() {
    driver = Driver{};
    driver.port = parsePort(portText);
    driver.result = 0x0001;
    // Searches 80h to BFh; reaching C0h means that none is free, and the start fails before any
    // vector is changed.
    uint8_t n = 0x80;
    while (n < 0xC0 && !vectorFree(n)) ++n;
    uint16_t segment = n < 0xC0 ? allocateResidentSegment(kSegmentParagraphs) : 0;
    if (segment == 0) return false;
    driver.segment = segment;
    driver.interrupt = n;
    const char signature[] = "FMDRV";
    installCodeAt(FarPtr{segment, kEntryOffset}, driverCall);
    for (int i = 0; i < 5; ++i) pokeb(FarPtr{segment, uint16_t(kSignatureOffset + i)}, uint8_t(signature[i]));
    installCodeAt(FarPtr{segment, kTimerOffset}, timerInterrupt);
    resetChip();
    // No tick may arrive between saving the old vector and setting the new one, as timerInterrupt
    // chains through oldTimer.
    disableInterrupts();
    driver.oldTimer = getVector(0x08);
    setVector(0x08, FarPtr{segment, kTimerOffset});
    setVector(n, FarPtr{segment, kEntryOffset});
    enableInterrupts();
    driver.installed = true;
    driver.result = kResident;
    return true;
}

uint16_t residentDriverResult() { return driver.result; }

uint16_t driverInterruptNumber() { return driver.interrupt; }

}  // namespace pc
