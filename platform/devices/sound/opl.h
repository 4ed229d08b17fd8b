// The OPL2 FM chip at 388h/389h (and at the card's base + 8/+ 9): the register file
// fed to the Nuked OPL emulator at the machine-clock moment of each write, and the
// two timers with their status bits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/machine.h"

class Copl;

namespace pc {

class AudioTimeline;
class WavWriter;

class Opl2 : public PortDevice {
public:
    explicit Opl2(Machine& m);
    ~Opl2() override;
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    // Renders the chip's output up to `clock` (when anyone listens).
    void catchUp(uint64_t clock);
    void setOutputs(AudioTimeline* timeline, WavWriter* capture);
    // A key is on: a melodic channel's, or a rhythm instrument's.
    bool keyOn() const;

private:
    uint8_t status();
    // Every key off and the output near zero for a while: only the host listens, and it
    // is given the last sample again instead of the emulator's next ones.
    bool resting() const;

    Machine& m_;
    Copl* chip();  // made at its first use
    std::unique_ptr<Copl> chip_;
    bool chipMissing_ = false;
    AudioTimeline* timeline_ = nullptr;
    WavWriter* capture_ = nullptr;
    bool rendering_ = false;
    // Samples rendered in a row that stayed near zero since the last register write.
    uint64_t quietSamples_ = 0;
    int16_t lastSample_ = 0;
    uint64_t renderedSlot_ = 0;
    uint8_t address_ = 0;
    uint8_t registers_[256] = {};
    uint64_t timerStart_[2] = {0, 0};
    bool timerRunning_[2] = {false, false};
    uint8_t flags_ = 0;  // bit 6 timer 1, bit 5 timer 2
    std::vector<int16_t> stereo_;
    std::vector<int16_t> mono_;
};

}  // namespace pc
