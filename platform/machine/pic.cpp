#include "platform/machine/pic.h"

namespace pc {

Pic::Pic() {
    chips_[0].base = 0x08;
    chips_[1].base = 0x70;
    chips_[0].imr = 0xB8;  // timer, keyboard, cascade and floppy open, as a BIOS leaves them
    chips_[1].imr = 0xBE;
}

int Pic::highest(uint8_t bits) {
    for (int i = 0; i < 8; ++i)
        if (bits & (1 << i)) return i;
    return -1;
}

uint8_t Pic::read(uint16_t port) {
    Chip& c = chips_[(port & 0x80) ? 1 : 0];
    if (port & 1) return c.imr;
    return c.readIsr ? c.isr : c.irr;
}

void Pic::write(uint16_t port, uint8_t value) {
    Chip& c = chips_[(port & 0x80) ? 1 : 0];
    if ((port & 1) == 0) {
        if (value & 0x10) {  // ICW1
            c.initStep = 2;
            c.needIcw4 = value & 0x01;
            c.irr = c.isr = 0;
            c.imr = 0;
            c.readIsr = false;
        } else if ((value & 0x18) == 0x08) {  // OCW3
            if (value & 0x02) c.readIsr = value & 0x01;
        } else {  // OCW2
            endOfInterrupt(c, value);
        }
        return;
    }
    switch (c.initStep) {
    case 2:
        c.base = value & 0xF8;
        c.initStep = 3;
        return;
    case 3: c.initStep = c.needIcw4 ? 4 : 0; return;
    case 4: c.initStep = 0; return;
    default: c.imr = value;
    }
}

void Pic::endOfInterrupt(Chip& c, uint8_t ocw2) {
    uint8_t command = ocw2 & 0xE0;
    if (command == 0x20) {  // non-specific
        int line = highest(c.isr);
        if (line >= 0) c.isr &= uint8_t(~(1 << line));
    } else if (command == 0x60) {  // specific
        c.isr &= uint8_t(~(1 << (ocw2 & 7)));
    }
}

void Pic::raise(int line) {
    if (line < 0 || line > 15) return;
    if (line < 8) chips_[0].irr |= uint8_t(1 << line);
    else chips_[1].irr |= uint8_t(1 << (line - 8));
}

std::optional<uint8_t> Pic::acknowledge() {
    Chip& m = chips_[0];
    Chip& s = chips_[1];
    uint8_t slavePending = s.irr & uint8_t(~s.imr);
    uint8_t masterPending = m.irr & uint8_t(~m.imr);
    int slaveLine = highest(slavePending);
    if (slaveLine >= 0) {
        // The slave's request reaches the master on line 2 only while the slave has
        // nothing of higher priority in service.
        int slaveBusy = highest(s.isr);
        if (slaveBusy < 0 || slaveLine < slaveBusy) masterPending |= 0x04;
        else slaveLine = -1;
    }
    int line = highest(masterPending);
    if (line < 0) return std::nullopt;
    int busy = highest(m.isr);
    if (busy >= 0 && busy <= line) {
        // Equal or higher priority in service; the cascade line lets a more urgent
        // slave request through (special fully nested mode is not used by DOS).
        return std::nullopt;
    }
    if (line == 2 && slaveLine >= 0) {
        s.irr &= uint8_t(~(1 << slaveLine));
        s.isr |= uint8_t(1 << slaveLine);
        m.isr |= 0x04;
        return uint8_t(s.base + slaveLine);
    }
    if (line == 2 && (m.irr & 0x04) == 0) return std::nullopt;
    m.irr &= uint8_t(~(1 << line));
    m.isr |= uint8_t(1 << line);
    return uint8_t(m.base + line);
}

}  // namespace pc
