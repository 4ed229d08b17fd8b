/*
 * Keeps the registers of four DMA channels and hands bytes from memory to a device one at a time.
 * Port writes program a channel; transferToDevice then advances the same address and count that
 * port reads return. Accesses that read a channel's progress or change its settings first call
 * beforeRead, when set, so that transfers already due run under the old settings.
 */
#include "platform/devices/sound/dma.h"

#include "platform/machine/memory.h"

namespace pc {
namespace {

// Page register port of each channel.
int channelOfPage(uint16_t port) {
    switch (port) {
    case 0x87: return 0;
    case 0x83: return 1;
    case 0x81: return 2;
    case 0x82: return 3;
    default: return -1;
    }
}

}  // namespace

DmaController::DmaController(Machine& m) : m_(m) {
    m_.mapPorts(0x00, 0x0F, this);
    m_.mapPorts(0x81, 0x83, this);
    m_.mapPorts(0x87, 0x87, this);
}

DmaController::~DmaController() {
    m_.mapPorts(0x00, 0x0F, nullptr);
    m_.mapPorts(0x81, 0x83, nullptr);
    m_.mapPorts(0x87, 0x87, nullptr);
}

uint32_t DmaController::currentAddress(int channel) const {
    const Channel& c = channels_[channel];
    return (uint32_t(c.page) << 16) | c.address;
}

bool DmaController::readyToRead(int channel) const {
    const Channel& c = channels_[channel];
    // Mode bits 3..2: 10 = read transfer (memory to device).
    return !c.masked && (c.mode & 0x0C) == 0x08;
}

// When the channel is not ready, neither `byte` nor the registers change.
bool DmaController::transferToDevice(int channel, uint8_t& byte) {
    if (!readyToRead(channel)) return false;
    Channel& c = channels_[channel];
    byte = *memoryAt(currentAddress(channel));
    // Bit 5: address decrement. The page register does not carry.
    c.address = uint16_t((c.mode & 0x20) ? c.address - 1 : c.address + 1);
    // The count is tested before it is lowered, so a block is one byte longer than its programmed
    // count: a count of 3 moves four bytes.
    if (c.count == 0) {
        c.terminalCount = true;
        if (c.mode & 0x10) {  // auto-initialise
            c.address = c.baseAddress;
            c.count = c.baseCount;
        } else {
            // The count ends as if it had stepped below zero, and the mask stops further transfers
            // until a program unmasks the channel.
            c.count = 0xFFFF;
            c.masked = true;
        }
    } else {
        --c.count;
    }
    return true;
}

uint8_t DmaController::read(uint16_t port) {
    if (port <= 0x07) {
        if (beforeRead) beforeRead();
        const Channel& c = channels_[port >> 1];
        uint16_t value = (port & 1) ? c.count : c.address;
        // A 16-bit register passes through its port in two halves, low byte first. The flip-flop
        // is shared by all channels and by reads and writes, so a single odd access swaps the
        // halves of the next one.
        uint8_t out = flipFlopHigh_ ? uint8_t(value >> 8) : uint8_t(value);
        flipFlopHigh_ = !flipFlopHigh_;
        return out;
    }
    if (port == 0x08) {  // status: terminal counts, cleared by the read
        if (beforeRead) beforeRead();
        uint8_t s = 0;
        for (int i = 0; i < 4; ++i)
            if (channels_[i].terminalCount) {
                s |= uint8_t(1 << i);
                channels_[i].terminalCount = false;
            }
        return s;
    }
    if (int ch = channelOfPage(port); ch >= 0) return channels_[ch].page;
    return 0xFF;
}

void DmaController::write(uint16_t port, uint8_t value) {
    if (port <= 0x07) {
        if (beforeRead) beforeRead();
        Channel& c = channels_[port >> 1];
        uint16_t& base = (port & 1) ? c.baseCount : c.baseAddress;
        uint16_t& current = (port & 1) ? c.count : c.address;
        // With the flip-flop low, writing FFh and then 07h gives 07FFh. Each half also reloads the
        // current register from the base.
        base = flipFlopHigh_ ? uint16_t((base & 0x00FF) | (value << 8)) : uint16_t((base & 0xFF00) | value);
        current = base;
        flipFlopHigh_ = !flipFlopHigh_;
        return;
    }
    if (int ch = channelOfPage(port); ch >= 0) {
        if (beforeRead) beforeRead();
        channels_[ch].page = value;
        return;
    }
    switch (port) {
    case 0x0A:  // single mask bit
        if (beforeRead) beforeRead();
        // Bit 2 is the new mask and bits 0 and 1 pick the channel: 05h masks channel 1, 01h
        // unmasks it.
        channels_[value & 3].masked = value & 0x04;
        return;
    case 0x0B:  // mode
        if (beforeRead) beforeRead();
        channels_[value & 3].mode = value;
        return;
    case 0x0C:  // clear the byte flip-flop
        flipFlopHigh_ = false;
        return;
    case 0x0D:  // master clear
        if (beforeRead) beforeRead();
        for (auto& c : channels_) {
            c.masked = true;
            c.terminalCount = false;
        }
        flipFlopHigh_ = false;
        return;
    case 0x0E:  // clear all mask bits
        if (beforeRead) beforeRead();
        for (auto& c : channels_) c.masked = false;
        return;
    case 0x0F:  // write all mask bits
        if (beforeRead) beforeRead();
        for (int i = 0; i < 4; ++i) channels_[i].masked = value & (1 << i);
        return;
    default: return;
    }
}

}  // namespace pc
