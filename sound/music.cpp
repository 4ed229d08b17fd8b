/*
 * Looks for a Sound Blaster on a list of base ports, starts the FM driver for the port found and
 * hands music files to the player. detectMusicCard comes first: it leaves the port and the result
 * in the shared sound state, where startMusic picks them up. Playing and stopping do nothing
 * unless startMusic set musicActive. At program end the exit step puts back the vectors that
 * installFmDriver saved.
 */
#include "sound/music.h"

#include "base/clock.h"
#include "platform/drivers/fm_driver.h"
#include "platform/machine/cpu.h"

namespace {

constexpr uint16_t kProbePorts[] = {0x200, 0x210, 0x220, 0x230, 0x240, 0x250};
constexpr uint8_t kProbeLines[] = {2, 3, 5, 7};

pc::FarPtr savedTimerVector;
pc::FarPtr savedKeyboardVector;

void waitClockTick() {
    uint16_t start = uint16_t(readClockTicks());
    while (uint16_t(readClockTicks()) == start) {
    }
}

bool writeDspTimed(uint8_t value) {
    uint16_t port = uint16_t(soundState().musicBasePort + 0xC);
    // Bit 7 set means the DSP is busy; it gets a second look one tick later.
    if (pc::inb(port) & 0x80) {
        waitClockTick();
        if (pc::inb(port) & 0x80) {
            waitClockTick();
            return false;
        }
    }
    pc::outb(port, value);
    return true;
}

bool readDspTimed(uint8_t& value) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Bit 7 set means a byte waits at base + 0Ah; on failure value is left unchanged.
        if (pc::inb(uint16_t(soundState().musicBasePort + 0xE)) & 0x80) {
            value = pc::inb(uint16_t(soundState().musicBasePort + 0xA));
            return true;
        }
        waitClockTick();
    }
    return false;
}

bool resetDspTimed() {
    pc::outb(uint16_t(soundState().musicBasePort + 0x6), 1);
    for (int step = 0; step < 255; ++step) {
    }
    waitClockTick();
    pc::outb(uint16_t(soundState().musicBasePort + 0x6), 0);
    waitClockTick();
    for (int attempt = 0; attempt < 4; ++attempt) {
        uint8_t value = 0;
        // A DSP that has reset answers 0xAA; other bytes are dropped and the next attempt reads
        // on.
        if (readDspTimed(value) && value == 0xAA) return true;
        waitClockTick();
    }
    return false;
}

bool testCardInterrupt() {
    uint8_t savedMask = pc::inb(0x21);
    pc::FarPtr savedVectors[4];
    pc::FarPtr probes[4];
    for (int i = 0; i < 4; ++i) {
        uint8_t line = kProbeLines[i];
        pc::disableInterrupts();
        savedVectors[i] = pc::getVector(uint8_t(8 + line));
        probes[i] = pc::installCode([line](pc::Regs&) {
            soundState().irqSeen = line;
            // This read acknowledges the card, and the 20h below ends the interrupt at the
            // controller; without it further interrupts would stay blocked.
            pc::inb(uint16_t(soundState().musicBasePort + 0xE));
            pc::outb(0x20, 0x20);
        });
        pc::setVector(uint8_t(8 + line), probes[i]);
        pc::outb(0x21, uint8_t(pc::inb(0x21) & ~(1 << line)));
        pc::enableInterrupts();
    }
    // Cleared after the lines are open, so an interrupt already pending is not taken for the
    // card's answer.
    soundState().irqSeen = 0;
    writeDspTimed(0xF2);
    bool seen = soundState().irqSeen != 0;
    if (!seen) {
        waitClockTick();
        seen = soundState().irqSeen != 0;
    }
    if (!seen) {
        waitClockTick();
        seen = soundState().irqSeen != 0;
    }
    uint8_t probeBits = 0;
    for (int i = 0; i < 4; ++i) {
        pc::disableInterrupts();
        pc::setVector(uint8_t(8 + kProbeLines[i]), savedVectors[i]);
        pc::enableInterrupts();
        pc::removeCode(probes[i]);
        probeBits |= uint8_t(1 << kProbeLines[i]);
    }
    // Only the four probed bits (0xAC) come from the saved mask; the others keep their present
    // state. A saved 0x9A supplies 0x88.
    pc::outb(0x21, uint8_t((pc::inb(0x21) & ~probeBits) | (savedMask & probeBits)));
    return seen;
}

}  // namespace

std::string portHexText(uint16_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
    size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void detectMusicCard() {
    soundState().fmCardFound = false;
    for (uint16_t port : kProbePorts) {
        // The test helpers read the port from here; after a failed search it stays at 250h, so
        // fmCardFound decides.
        soundState().musicBasePort = port;
        if (testCardInterrupt() && resetDspTimed()) {
            soundState().fmCardFound = true;
            return;
        }
    }
}

void installFmDriver() {
    // Saved before the driver starts, because it takes over the timer vector.
    savedTimerVector = pc::getVector(0x08);
    savedKeyboardVector = pc::getVector(0x09);
    pc::setDriverPortText(portHexText(soundState().musicBasePort));
    pc::startResidentDriver();
    soundState().musicPlayer.init(int16_t(pc::driverInterruptNumber()));
    if (soundState().musicPlayer.driverPresent) soundState().musicPlayer.done();
}

void startMusic() {
    soundState().musicActive = soundState().fmCardFound;
    if (!soundState().fmCardFound) return;
    pc::dos::addExitStep(musicExitStep);
    installFmDriver();
    soundState().musicPlayer.init(int16_t(pc::driverInterruptNumber()));
    // A card alone is not enough: the player must also find the driver.
    soundState().musicActive = soundState().musicPlayer.driverPresent;
}

void playMusicFile(std::string_view fileName) {
    if (soundState().musicActive && soundState().musicPlayer.load(fileName) == 0) soundState().musicPlayer.play();
}

void stopMusic() {
    if (soundState().musicActive) soundState().musicPlayer.done();
}

bool musicEnded() { return soundState().musicPlayer.hasEnded(); }

void musicExitStep(pc::dos::ExitState& state) {
    pc::setVector(uint8_t(pc::driverInterruptNumber()), pc::FarPtr{0, 0});
    pc::setVector(0x09, savedKeyboardVector);
    pc::setVector(0x08, savedTimerVector);
    // A normal end leaves with 0; a fatal error or the input's end keeps its code.
    if (!state.runtimeError && !state.inputEnded) state.code = 0;
}
