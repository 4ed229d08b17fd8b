// The Sound Blaster DSP: reset, the read and write ports, 8-bit DMA output (single
// and auto-initialised) at the rate of the time constant, its interrupt, and the
// FM chip reached at base + 8 and + 9.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

class AudioTimeline;
class DmaController;
class Opl2;
class WavWriter;

class SoundBlaster : public PortDevice {
public:
    SoundBlaster(Machine& m, const SoundBlasterConfig& config, DmaController& dma, Opl2& opl);
    ~SoundBlaster() override;
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    // Plays every byte due up to `clock`.
    void catchUp(uint64_t clock);
    // Where played bytes go besides the DAC: the audio timeline and the capture file.
    void setOutputs(AudioTimeline* timeline, WavWriter* capture) {
        timeline_ = timeline;
        capture_ = capture;
    }
    // The DSP's rate for the current time constant, samples a second.
    uint32_t sampleRate() const;
    bool playing() const { return playing_; }

private:
    void command(uint8_t value);
    void reset();
    void startOutput(bool autoInit, uint32_t length);
    void stopOutput();
    uint64_t byteDue(uint64_t index) const;  // machine clock of the index-th byte
    void schedule();
    void requestInterrupt();
    int irqLine() const { return config_.irq == 2 ? 9 : config_.irq; }

    Machine& m_;
    SoundBlasterConfig config_;
    DmaController& dma_;
    Opl2& opl_;
    AudioTimeline* timeline_ = nullptr;
    WavWriter* capture_ = nullptr;

    // Reset and the read-data buffer.
    bool resetHigh_ = false;
    uint64_t resetAnswerAt_ = kNever;
    std::deque<uint8_t> readData_;
    uint8_t lastRead_ = 0xFF;
    uint64_t busyUntil_ = 0;
    bool interruptPending_ = false;

    // Command parsing.
    uint8_t pendingCommand_ = 0;
    std::vector<uint8_t> args_;
    int argsNeeded_ = 0;

    // Output.
    uint8_t timeConstant_ = 0;
    uint32_t blockLength_ = 0x800;  // bytes, from command 48h
    bool speaker_ = false;
    bool playing_ = false;
    bool autoInit_ = false;
    bool paused_ = false;
    bool exitAutoInit_ = false;
    uint32_t currentBlock_ = 0;  // length of the block being played
    uint32_t blockDone_ = 0;     // bytes of it played
    uint64_t origin_ = 0;        // clock the byte count is measured from
    uint64_t bytesSinceOrigin_ = 0;
    int16_t level_ = 0;  // the DAC's output now
    uint64_t renderedSlot_ = 0;
    TimerEvent tick_;
    std::vector<uint8_t> captureBuffer_;
};

}  // namespace pc
