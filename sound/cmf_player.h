// The CMF player: loads a CMF file whole and hands its instrument and music blocks
// to the resident FM driver, which plays it from the timer.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"

class CmfPlayer {
public:
    void init(int16_t interruptNumber);
    void done();
    // 0 loaded, 1 the file does not open, 2 not a CMF file this player can hand on.
    int load(std::string_view fileName);
    void play();
    void stop();
    bool hasEnded() const;
    void freeMusic();

    bool driverPresent = false;
    uint16_t driverInterrupt = 0x80;
    pc::Regs regs;  // kept from call to call
    pc::HeapBlock musicData;
    uint32_t musicSize = 0;
    pc::FarPtr statusAddress() const { return status_.address; }

private:
    void callDriver(uint16_t function);
    uint16_t headerWord(uint16_t offset) const;
    pc::HeapBlock status_;  // musicStatus, one byte the driver writes
};
