// The two 8259 interrupt controllers: master at 20h/21h (lines 0..7), slave at
// A0h/A1h (lines 8..15) cascaded on master line 2.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace pc {

class Pic : public PortDevice {
public:
    Pic();
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    void raise(int line);
    // The next line to serve, honouring masks and priorities; marks it in service and
    // returns its vector.
    std::optional<uint8_t> acknowledge();
    // Some unmasked request is raised: only then can `acknowledge` give a vector.
    bool requesting() const {
        return (chips_[0].irr & uint8_t(~chips_[0].imr)) || (chips_[1].irr & uint8_t(~chips_[1].imr));
    }

    uint8_t mask(int chip) const { return chips_[chip].imr; }
    uint8_t inService(int chip) const { return chips_[chip].isr; }
    uint8_t requests(int chip) const { return chips_[chip].irr; }

private:
    struct Chip {
        uint8_t irr = 0, isr = 0, imr = 0xFF;
        uint8_t base = 0;
        int initStep = 0;  // ICW2..ICW4 pending
        bool needIcw4 = false;
        bool readIsr = false;
    };
    void endOfInterrupt(Chip& c, uint8_t ocw2);
    static int highest(uint8_t bits);  // lowest line number set, or -1
    Chip chips_[2];
};

}  // namespace pc
