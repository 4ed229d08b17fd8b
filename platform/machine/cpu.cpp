/*
 * Stands in for the processor: handlers are host functions kept in a table by linear address,
 * beside a byte of emulated memory that marks the spot as code. INT n fetches its far address from
 * the vector table in emulated memory and then runs like a far call, so a program can hook an
 * interrupt by writing that table. Table, offsets and interrupt flag live in the one Machine's
 * Impl.
 */
#include "platform/machine/cpu.h"

#include "platform/machine/internal.h"
#include "platform/machine/machine_impl.h"

namespace pc {
namespace {

Machine::Impl& impl() { return Machine::get().impl(); }

// Counts the call even when no code is found; the registers are then left as they were.
void runCode(FarPtr address, Regs& r) {
    ++impl().calls;
    auto& code = impl().code;
    auto it = code.find(address.linear());
    if (it == code.end()) return;  // no code there: behaves as a bare IRET/RETF
    Handler h = it->second;        // the code may replace itself while it runs
    h(r);
}

}  // namespace

void intr(uint8_t n, Regs& r) { runCode(getVector(n), r); }

void callFar(FarPtr address, Regs& r) { runCode(address, r); }

FarPtr installCode(Handler code) {
    auto& s = impl();
    FarPtr at{internal::kProgramCodeSegment, s.nextCodeOffset};
    s.nextCodeOffset = uint16_t(s.nextCodeOffset + 16);
    installCodeAt(at, std::move(code));
    return at;
}

// Replaces any code already registered at the same linear address.
void installCodeAt(FarPtr address, Handler code) {
    pokeb(address, 0xCF);  // IRET, so the address holds code as on a PC
    impl().code[address.linear()] = std::move(code);
}

// The IRET byte stays in memory and vectors keep pointing here, so later calls simply return.
void removeCode(FarPtr address) { impl().code.erase(address.linear()); }

// Hands out segments upwards and takes none back. A first request of 2000h paragraphs just fits
// between D000h and F000h; one more returns 0 and leaves the position unchanged.
uint16_t allocateResidentSegment(uint16_t paragraphs) {
    auto& s = impl();
    if (s.nextResidentSegment == 0) s.nextResidentSegment = internal::kResidentFirstSegment;
    uint16_t seg = s.nextResidentSegment;
    if (uint32_t(seg) + paragraphs > internal::kResidentEndSegment) return 0;
    s.nextResidentSegment = uint16_t(seg + paragraphs);
    return seg;
}

// A slot is four bytes, offset in the low word and segment in the high one: vector 21h lies at
// 0000:0084.
FarPtr getVector(uint8_t n) {
    FarPtr slot{0, uint16_t(n * 4)};
    uint32_t v = peekd(slot);
    return FarPtr{uint16_t(v >> 16), uint16_t(v)};
}

void setVector(uint8_t n, FarPtr handler) { poked(FarPtr{0, uint16_t(n * 4)}, handler.packed()); }

uint8_t inb(uint16_t port) { return Machine::get().portRead(port); }
void outb(uint16_t port, uint8_t value) { Machine::get().portWrite(port, value); }
uint16_t inw(uint16_t port) {
    uint8_t lo = inb(port);
    return uint16_t(lo | (inb(uint16_t(port + 1)) << 8));
}
// Low byte first: 1234h sends 34h to `port`, then 12h to the next.
void outw(uint16_t port, uint16_t value) {
    outb(port, uint8_t(value));
    outb(uint16_t(port + 1), uint8_t(value >> 8));
}

void disableInterrupts() { impl().interruptFlag = false; }
void enableInterrupts() {
    // Must be set before delivery, so that handlers run there find interrupts enabled.
    impl().interruptFlag = true;
    Machine::get().deliverInterrupts();
}
bool interruptsEnabled() { return impl().interruptFlag; }

namespace internal {

void resetCode() {
    // Every vector starts at a bare IRET in the BIOS segment.
    FarPtr iret{kBiosCodeSegment, 0x0000};
    pokeb(iret, 0xCF);
    for (int n = 0; n < 256; ++n) setVector(uint8_t(n), iret);
}

bool hasCode(FarPtr address) { return impl().code.count(address.linear()) != 0; }

// Counts its offsets apart from installCode, 16 bytes per routine.
FarPtr installBiosCode(Handler code) {
    auto& s = impl();
    FarPtr at{kBiosCodeSegment, s.nextBiosOffset};
    s.nextBiosOffset = uint16_t(s.nextBiosOffset + 16);
    installCodeAt(at, std::move(code));
    return at;
}

}  // namespace internal
}  // namespace pc
