#include "platform/machine/pit.h"

namespace pc {

Pit::Pit(Machine& m) : m_(m) {
    tick_.fire = [this] {
        // Taken before the deadline moves, so a late call does not shift later ticks.
        periodStart_ = tick_.when;
        tick_.when += reload();
        m_.raiseIrq(0);
    };
    m_.addTimer(&tick_);
    start();
}

// The machine holds a pointer to this member.
Pit::~Pit() { m_.removeTimer(&tick_); }

void Pit::start() {
    periodStart_ = m_.now();
    tick_.when = m_.now() + reload();
}

uint16_t Pit::currentCount() const {
    uint64_t elapsed = m_.now() - periodStart_;
    uint32_t r = reload();
    // Runs from r down to 1; a full 65536 reads as 0 in 16 bits.
    return uint16_t(r - (elapsed % r));
}

uint8_t Pit::read(uint16_t port) {
    if (port != 0x40) return 0xFF;
    uint16_t value = latched_ ? latch_ : currentCount();
    uint8_t out;
    if (accessMode_ == 1) out = uint8_t(value);
    else if (accessMode_ == 2) out = uint8_t(value >> 8);
    else {
        out = readHigh_ ? uint8_t(value >> 8) : uint8_t(value);
        // The latch must survive the low-byte read so both halves match.
        if (readHigh_) latched_ = false;
        readHigh_ = !readHigh_;
        return out;
    }
    latched_ = false;
    return out;
}

void Pit::write(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // only channel 0 is wired to anything here
        uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            latch_ = currentCount();
            latched_ = true;
            readHigh_ = false;
            return;
        }
        accessMode_ = access;
        writeHigh_ = false;
        readHigh_ = false;
        return;
    }
    if (port != 0x40) return;
    if (accessMode_ == 1) {
        reload_ = value;
        start();
    } else if (accessMode_ == 2) {
        reload_ = uint16_t(value << 8);
        start();
    } else if (!writeHigh_) {
        // Held until the high byte arrives: 34h, then 12h, gives 1234h.
        pendingLow_ = value;
        writeHigh_ = true;
    } else {
        reload_ = uint16_t(pendingLow_ | (value << 8));
        writeHigh_ = false;
        start();
    }
}

}  // namespace pc
