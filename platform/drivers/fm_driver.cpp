// The resident FM music driver: its entry with the "FMDRV" signature, the status byte,
// and the timer interrupt, which it takes over at the rate the program sets to run
// the CMF sequencer, chaining to the previous handler so the BIOS tick keeps its 18.2 Hz.
#include "platform/drivers/fm_driver.h"

#include <algorithm>
#include <string>

#include "platform/drivers/cmf_sequencer.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/memory.h"

namespace pc {
namespace {

constexpr uint16_t kEntryOffset = 0x0100;
constexpr uint16_t kSignatureOffset = 0x0103;
constexpr uint16_t kTimerOffset = 0x0110;
constexpr uint16_t kSegmentParagraphs = 0x20;
constexpr uint16_t kResident = 0x3100;

struct Driver {
    bool installed = false;
    uint16_t segment = 0;
    uint8_t interrupt = 0;
    uint16_t result = 0;
    FarPtr oldTimer;
    FarPtr status;
    uint16_t divisor = 0;  // timer divisor while music plays (0 = 65536)
    uint32_t chainCount = 0;
};

Driver driver;
std::string portText = "220";

void setStatus(uint8_t value) {
    if (!driver.status.isNull()) pokeb(driver.status, value);
}

void setTimerDivisor(uint16_t divisor) {
    outb(0x43, 0x36);  // channel 0, low then high byte, square wave
    outb(0x40, uint8_t(divisor));
    outb(0x40, uint8_t(divisor >> 8));
}

void musicEnded() {
    setStatus(0);
    setTimerDivisor(0);
}

CmfSequencer sequencer(0x220, setStatus, musicEnded);

uint32_t timerReload() {
    if (!sequencer.playing()) return 65536;
    return driver.divisor ? driver.divisor : 65536;
}

void timerInterrupt(Regs& r) {
    uint32_t reload = timerReload();
    if (sequencer.playing()) sequencer.tick();
    driver.chainCount += reload;
    if (driver.chainCount >= 65536) {
        driver.chainCount -= 65536;
        Regs chained = r;
        callFar(driver.oldTimer, chained);  // the BIOS handler sends the end of interrupt
    } else {
        outb(0x20, 0x20);
    }
}

// The interrupts just ahead that only count the music's wait down and are not passed
// on to the handler before the driver's: nothing the program reads changes at them.
uint64_t unseenTicks() {
    if (!driver.installed || getVector(0x08) != FarPtr{driver.segment, kTimerOffset}) return 0;
    const uint32_t reload = timerReload();
    const uint64_t beforeChain = (65535u - driver.chainCount) / reload;
    return std::min<uint64_t>(sequencer.ticksWithoutEvents(), beforeChain);
}

void stopMusic() {
    if (sequencer.playing()) sequencer.stop();
    else setStatus(0);
}

void driverCall(Regs& r) {
    switch (r.bx) {
    case 0:  // version
        r.ax = 0x0102;
        return;
    case 1: driver.status = FarPtr{r.dx, r.ax}; return;
    case 2: {
        // Only the instruments that lie inside the block holding the table are used.
        uint32_t table = FarPtr{r.dx, r.ax}.linear();
        uint32_t end = internal::heapBlockEnd(table);
        uint16_t count = end ? uint16_t(std::min<uint32_t>(r.cx, (end - table) / 16)) : r.cx;
        sequencer.setInstruments(table, count);
        return;
    }
    case 4:
        driver.divisor = r.ax;
        if (sequencer.playing()) setTimerDivisor(driver.divisor);
        return;
    case 6:
        if (sequencer.playing()) {
            r.ax = 1;
            return;
        }
        {
            // The music ends where the block holding it (the file) ends.
            uint32_t music = FarPtr{r.dx, r.ax}.linear();
            uint32_t end = internal::heapBlockEnd(music);
            sequencer.start(music, end ? end : kMemorySize);
        }
        setStatus(0xFF);
        setTimerDivisor(driver.divisor);
        r.ax = 0;
        return;
    case 7:
        r.ax = sequencer.playing() ? 0 : 1;
        stopMusic();
        return;
    case 8:
        stopMusic();
        sequencer.resetChip();
        sequencer.setInstruments(0, 0);
        driver.divisor = 0;
        r.ax = 0;
        return;
    default: return;
    }
}

uint16_t parsePort(std::string_view text) {
    uint32_t v = 0;
    if (text.empty() || text.size() > 4) return 0x220;
    for (char c : text) {
        int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                       : -1;
        if (d < 0) return 0x220;
        v = v * 16 + uint32_t(d);
    }
    return uint16_t(v);
}

bool vectorFree(uint8_t n) {
    FarPtr v = getVector(n);
    return v.isNull() || (v.segment == 0xF000 && v.offset == 0x0000);
}

}  // namespace

void setDriverPortText(std::string_view hexDigits) { portText = std::string(hexDigits); }

bool startResidentDriver() {
    driver = Driver{};
    sequencer = CmfSequencer(parsePort(portText), setStatus, musicEnded);
    driver.result = 0x0001;
    uint8_t n = 0x80;
    while (n < 0xC0 && !vectorFree(n)) ++n;
    uint16_t segment = n < 0xC0 ? allocateResidentSegment(kSegmentParagraphs) : 0;
    if (segment == 0) return false;
    driver.segment = segment;
    driver.interrupt = n;
    const char signature[] = "FMDRV";
    installCodeAt(FarPtr{segment, kEntryOffset}, driverCall);
    for (int i = 0; i < 5; ++i) pokeb(FarPtr{segment, uint16_t(kSignatureOffset + i)}, uint8_t(signature[i]));
    installCodeAt(FarPtr{segment, kTimerOffset}, timerInterrupt);
    sequencer.resetChip();
    disableInterrupts();
    driver.oldTimer = getVector(0x08);
    setVector(0x08, FarPtr{segment, kTimerOffset});
    setVector(n, FarPtr{segment, kEntryOffset});
    enableInterrupts();
    driver.installed = true;
    driver.result = kResident;
    Machine::get().setUnseenTicks(unseenTicks);
    return true;
}

uint16_t residentDriverResult() { return driver.result; }

uint16_t driverInterruptNumber() { return driver.interrupt; }

}  // namespace pc
