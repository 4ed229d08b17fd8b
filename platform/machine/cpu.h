// Registers, software interrupts, far calls, ports and interrupt vectors: the
// requests a real-mode program makes of the BIOS, DOS, its drivers and the hardware.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine/memory.h"

namespace pc {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;  // CF
    bool zero = false;   // ZF

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
};

// Code at a far address: a BIOS routine, a driver, or an interrupt handler of the
// program. Hardware interrupts pass registers the handler may ignore.
using Handler = std::function<void(Regs&)>;

// Software interrupt: INT n through the vector table.
void intr(uint8_t n, Regs& r);
// Far call (the XMS entry point, a chained old vector): runs the code at the address.
void callFar(FarPtr address, Regs& r);

// Registers code at a fresh far address in the program's code segment.
FarPtr installCode(Handler code);
// Registers code at a given far address (drivers that sit at a fixed offset of a
// segment of their own).
void installCodeAt(FarPtr address, Handler code);
// Releases code registered with installCode/installCodeAt.
void removeCode(FarPtr address);

// A memory segment outside the program's heap for a resident driver's code and data.
uint16_t allocateResidentSegment(uint16_t paragraphs);

FarPtr getVector(uint8_t n);
void setVector(uint8_t n, FarPtr handler);

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
uint16_t inw(uint16_t port);
void outw(uint16_t port, uint16_t value);

// CLI and STI.
void disableInterrupts();
void enableInterrupts();
bool interruptsEnabled();

}  // namespace pc
