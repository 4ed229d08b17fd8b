// The 8253/8254 timer, channel 0 (interrupt line 0) and the control port.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

class Pit : public PortDevice {
public:
    explicit Pit(Machine& m);
    ~Pit() override;
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    uint32_t reload() const { return reload_ ? reload_ : 65536; }
    const TimerEvent& tickEvent() const { return tick_; }
    // The next `n` interrupts of channel 0 count as raised and served.
    void passPeriods(uint64_t n) {
        periodStart_ = tick_.when + (n - 1) * reload();
        tick_.when += n * reload();
    }

private:
    void start();
    uint16_t currentCount() const;

    Machine& m_;
    TimerEvent tick_;
    uint16_t reload_ = 0;  // 0 counts 65536
    uint64_t periodStart_ = 0;
    uint8_t accessMode_ = 3;  // low then high
    bool writeHigh_ = false;
    bool readHigh_ = false;
    bool latched_ = false;
    uint16_t latch_ = 0;
    uint16_t pendingLow_ = 0;
};

}  // namespace pc
