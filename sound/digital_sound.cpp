/*
 * Plays sounds on a Sound Blaster by adding them into a ring buffer that DMA reads in an endless
 * loop. Starting checks the configured line and channel, finds the card, gets the ring, hooks the
 * interrupt and only then begins playback. From then on the interrupt handler silences one quarter
 * after another, while mixing adds samples from the DMA position onward. Loading and mixing do
 * nothing unless the present flag is set, so the start must come first.
 */
#include "sound/digital_sound.h"

#include "base/settings.h"
#include "platform/machine/cpu.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/file.h"

namespace {

constexpr uint16_t kBasePorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x280};
constexpr uint32_t kWavDataOffset = 46;
constexpr uint32_t kWavOverhead = 48;

// How one interrupt line is reached: its vector, mask register and bit, and whether
// it sits on the second controller behind the master's line 2.
struct IrqRoute {
    uint8_t vector = 0;
    uint16_t maskPort = 0;
    uint8_t maskBit = 0;
    bool slave = false;
};

bool routeOf(uint8_t line, IrqRoute& out) {
    switch (line) {
    case 2: out = {0x71, 0xA1, 0x02, true}; return true;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: out = {uint8_t(line + 8), 0x21, uint8_t(1 << line), false}; return true;
    case 10: out = {0x72, 0xA1, 0x04, true}; return true;
    case 11: out = {0x73, 0xA1, 0x08, true}; return true;
    default: return false;
    }
}

// The page register of each DMA channel the ring can use; 0 = not served.
uint16_t pageRegister(uint8_t channel) {
    switch (channel) {
    case 0: return 0x87;
    case 1: return 0x83;
    case 3: return 0x82;
    default: return 0;
    }
}

IrqRoute irqRoute;
uint8_t dmaChannel = 1;
pc::FarPtr savedSoundVector;

bool resetDsp(uint16_t port) {
    pc::outb(uint16_t(port + 0x6), 1);
    pc::crt::delay(10);
    pc::outb(uint16_t(port + 0x6), 0);
    pc::crt::delay(10);
    bool ready = pc::inb(uint16_t(port + 0xE)) & 0x80;
    bool answered = pc::inb(uint16_t(port + 0xA)) == 0xAA;
    if (!ready || !answered) return false;
    // The port is stored only after the ready bit and the 0xAA reply, and writeDsp relies on it.
    soundState().dspBasePort = port;
    return true;
}

void writeDsp(uint8_t value) {
    while (pc::inb(uint16_t(soundState().dspBasePort + 0xC)) & 0x80) {
    }
    pc::outb(uint16_t(soundState().dspBasePort + 0xC), value);
}

bool samePage(const pc::HeapBlock& b) {
    uint32_t first = b.address.linear();
    // Compares the pages of the first and last byte: 0x6000 ends at 0xDFFF and fits, 0xA000 ends
    // at 0x11FFF and crosses.
    return (first >> 16) == ((first + kRingSize - 1) >> 16);
}

// The ring must lie in one 64 KiB page. A block that crosses one is replaced by the
// next block, which the heap places right after it; should that one cross a page too,
// there is no ring.
bool allocateRingBuffer() {
    pc::HeapBlock first = pc::heapAllocate(kRingSize);
    if (!first) return false;
    if (samePage(first)) {
        soundState().ringBuffer = first;
    } else {
        // The first block stays allocated until here, otherwise the heap could hand out the same
        // one again.
        pc::HeapBlock second = pc::heapAllocate(kRingSize);
        pc::heapFree(first);
        if (!second) return false;
        if (!samePage(second)) {
            pc::heapFree(second);
            return false;
        }
        soundState().ringBuffer = second;
    }
    for (uint32_t i = 0; i < kRingSize; ++i) soundState().ringBuffer.data[i] = 0x80;
    return true;
}

void clearQuarter(uint16_t quarter) {
    uint8_t* q = soundState().ringBuffer.data + size_t(quarter) * kQuarterSize;
    for (uint32_t i = 0; i < kQuarterSize; ++i) q[i] = 0x80;
}

void soundInterruptHandler(pc::Regs&) {
    // Reading this port acknowledges the card's interrupt; without it the line would stay raised.
    pc::inb(uint16_t(soundState().dspBasePort + 0xE));
    pc::outb(0x20, 0x20);
    if (irqRoute.slave) pc::outb(0xA0, 0x20);
    // The start value 255 makes the first interrupt select quarter 0, the one just played.
    soundState().quarterIndex = uint16_t((soundState().quarterIndex + 1) % 4);
    clearQuarter(soundState().quarterIndex);
}

void startPlaybackDma() {
    writeDsp(0xD1);
    // Time constant 0xA5 is 165: 1,000,000 / (256 - 165) gives about 10,989 samples a second.
    writeDsp(0x40);
    writeDsp(0xA5);
    uint8_t ch = dmaChannel;
    uint32_t address = soundState().ringBuffer.address.linear();
    pc::outb(0x0A, uint8_t(ch + 4));
    // Resets the byte flip-flop, so that the next writes count as low byte, then high byte.
    pc::outb(0x0C, 0);
    pc::outb(0x0B, uint8_t(ch + 0x58));
    pc::outb(uint16_t(2 * ch), uint8_t(address));
    pc::outb(uint16_t(2 * ch), uint8_t(address >> 8));
    pc::outb(pageRegister(ch), uint8_t(address >> 16));
    // DMA counts are one less than the length: 0x7FFF for 32,768 bytes.
    pc::outb(uint16_t(2 * ch + 1), 0xFF);
    pc::outb(uint16_t(2 * ch + 1), 0x7F);
    pc::outb(0x0A, ch);
    // Block length 0x1FFF, again one less, brings an interrupt every 8,192 bytes.
    writeDsp(0x48);
    writeDsp(0xFF);
    writeDsp(0x1F);
    writeDsp(0x1C);
}

}  // namespace

void setDefaultSoundHardware() {
    settings.soundBlasterDma = 1;
    settings.soundBlasterIrq = 5;
}

void startDigitalSound() {
    soundState().soundCardPresent = false;
    // Only these lines and channels can be served; any other gives no sound.
    if (!routeOf(settings.soundBlasterIrq, irqRoute) || pageRegister(settings.soundBlasterDma) == 0) return;
    dmaChannel = settings.soundBlasterDma;
    bool found = false;
    for (uint16_t port : kBasePorts)
        if (resetDsp(port)) {
            found = true;
            break;
        }
    if (!found) return;
    if (!allocateRingBuffer()) return;
    soundState().soundCardPresent = true;

    pc::disableInterrupts();
    savedSoundVector = pc::getVector(irqRoute.vector);
    pc::setVector(irqRoute.vector, pc::installCode(soundInterruptHandler));
    pc::enableInterrupts();
    pc::outb(irqRoute.maskPort, uint8_t(pc::inb(irqRoute.maskPort) & ~irqRoute.maskBit));
    if (irqRoute.slave) pc::outb(0x21, uint8_t(pc::inb(0x21) & ~0x04));
    soundState().quarterIndex = 255;
    startPlaybackDma();
}

void stopDigitalSound() {
    if (!soundState().soundCardPresent) return;
    // Halts the transfer and leaves auto-initialise mode before the ring's memory goes back to the
    // heap.
    writeDsp(0xD0);
    writeDsp(0xDA);
    pc::heapFree(soundState().ringBuffer);
    soundState().ringBuffer = {};
    // The handler's address is read before the old vector overwrites it, because removeCode needs
    // it.
    pc::FarPtr handler = pc::getVector(irqRoute.vector);
    pc::setVector(irqRoute.vector, savedSoundVector);
    pc::removeCode(handler);
    pc::outb(irqRoute.maskPort, uint8_t(pc::inb(irqRoute.maskPort) | irqRoute.maskBit));
    soundState().soundCardPresent = false;
}

void emptySoundSlot(SoundSlot& slot) {
    if (slot.samples) pc::heapFree(slot.samples);
    slot.samples = {};
    slot.length = 0;
}

bool loadSoundFile(uint8_t slotNumber, std::string_view fileName) {
    if (!soundState().soundCardPresent) return false;
    SoundSlot& slot = soundState().soundSlots[slotNumber];
    if (slot.length != 0) emptySoundSlot(slot);
    pc::File f;
    if (!f.reset(fileName, pc::dos::OpenMode::Read)) return false;
    return loadSoundFile(slotNumber, f, f.size());
}

bool loadSoundFile(uint8_t slotNumber, pc::File& f, uint32_t size) {
    if (!soundState().soundCardPresent) return false;
    SoundSlot& slot = soundState().soundSlots[slotNumber];
    if (slot.length != 0) emptySoundSlot(slot);
    // Shorter than a header and its last byte: there is no sound to hold.
    if (size < kWavOverhead) return false;
    // A 52-byte file gives length 4: six bytes are read from byte 46 and five of them converted.
    uint16_t length = uint16_t(size - kWavOverhead);
    pc::HeapBlock samples = pc::heapAllocate(uint32_t(length) + 2);
    if (!samples) return false;
    f.seek(kWavDataOffset);
    f.read(samples.data, uint32_t(length) + 2);
    f.close();
    // A 48-byte file leaves length 0 with a block still attached, which the length check above
    // passes over.
    if (slot.samples) pc::heapFree(slot.samples);
    // Scales 0..255 to -32..31 around silence: 0 becomes -32, 128 becomes 0, 255 becomes 31. Four
    // sounds at full level thus fit over 0x80 without wrapping.
    for (uint32_t i = 0; i <= length; ++i) samples.data[i] = uint8_t(samples.data[i] / 4 - 32);
    slot.samples = samples;
    slot.length = length;
    return true;
}

void mixSound(const SoundSlot& slot) {
    if (!soundState().soundCardPresent || !slot.samples) return;
    uint16_t countPort = uint16_t(2 * dmaChannel + 1);
    uint8_t low = pc::inb(countPort);
    uint8_t high = pc::inb(countPort);
    uint16_t count = uint16_t(low | (high << 8));
    // The count runs down from 0x7FFF: 0x7C17 means byte 1000. 0xFFFF gives 32,768, which the
    // modulo turns into 0.
    uint32_t position = uint16_t(0x7FFF - count) % kRingSize;
    uint8_t* ring = soundState().ringBuffer.data;
    for (uint32_t i = 0; i <= slot.length; ++i) {
        ring[position] = uint8_t(ring[position] + slot.samples.data[i]);
        position = (position + 1) % kRingSize;
    }
}
