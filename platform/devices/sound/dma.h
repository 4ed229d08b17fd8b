// The first 8237 DMA controller (8-bit channels 0..3) with its page registers.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine/machine.h"

namespace pc {

class DmaController : public PortDevice {
public:
    explicit DmaController(Machine& m);
    ~DmaController() override;
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

    // Whether the channel is unmasked and programmed for a transfer from memory to a device.
    bool readyToRead(int channel) const;
    // One byte from memory to the device; moves the address and count on, reloading
    // them at the terminal count in auto-initialise mode. False when the channel is not
    // ready.
    bool transferToDevice(int channel, uint8_t& byte);

    // Called before a count or address is read, so the device feeding the channel can
    // bring its transfers up to the present moment.
    std::function<void()> beforeRead;

    uint16_t currentCount(int channel) const { return channels_[channel].count; }
    uint32_t currentAddress(int channel) const;

private:
    struct Channel {
        uint16_t baseAddress = 0, baseCount = 0;
        uint16_t address = 0, count = 0;
        uint8_t page = 0;
        uint8_t mode = 0;
        bool masked = true;
        bool terminalCount = false;
    };
    Machine& m_;
    Channel channels_[4];
    bool flipFlopHigh_ = false;
};

}  // namespace pc
