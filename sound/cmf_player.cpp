#include "sound/cmf_player.h"

#include <span>

#include "formats/cmf.h"
#include "platform/runtime/file.h"

namespace {

constexpr uint32_t kPitHz = 1193180;
constexpr char kSignature[] = "FMDRV";

}  // namespace

void CmfPlayer::callDriver(uint16_t function) {
    regs.bx = function;
    pc::intr(uint8_t(driverInterrupt), regs);
}

uint16_t CmfPlayer::headerWord(uint16_t offset) const {
    return pc::peekw(pc::FarPtr{musicData.address.segment, offset});
}

void CmfPlayer::init(int16_t interruptNumber) {
    driverInterrupt = interruptNumber > 0 ? uint16_t(interruptNumber) : 0x80;
    musicSize = 0;
    // The status byte lives in the program's data, where the driver can reach it.
    if (pc::HeapBlock fresh = pc::staticData(1)) status_ = fresh;
    if (status_) pc::pokeb(status_.address, 0);
    pc::FarPtr vector = pc::getVector(uint8_t(driverInterrupt));
    driverPresent = true;
    for (int i = 0; i < 5; ++i)
        if (pc::peekb(pc::FarPtr{vector.segment, uint16_t(0x103 + i)}) != uint8_t(kSignature[i])) driverPresent = false;
}

void CmfPlayer::done() {
    if (!driverPresent) return;
    stop();
    callDriver(8);
    freeMusic();
}

int CmfPlayer::load(std::string_view fileName) {
    stop();
    freeMusic();
    pc::File f;
    if (!f.reset(fileName, pc::dos::OpenMode::Read)) return 1;
    uint32_t size = f.size();
    // The file is held in one block of 16-bit size: a larger one is not taken.
    if (size > 0xFFFF) return 2;
    pc::HeapBlock block = pc::heapAllocate(size);
    if (!block) return 2;
    f.read(block.data, size);
    f.close();
    musicData = block;
    musicSize = size;
    // Without "CTMF", shorter than its header, with instruments past its end or music
    // that starts behind it, it is not a CMF file; a clock rate of 0 cannot be handed
    // to the driver.
    std::span<const uint8_t> file(block.data, size);
    auto header = formats::decodeCmfHeader(file);
    bool isCmf = header && header->ticksPerSecond != 0 && header->musicOffset < size &&
                 formats::decodeCmfInstruments(file, *header);
    if (!isCmf) {
        pc::heapFree(block);  // also the block of an empty file
        musicData = {};
        musicSize = 0;
        return 2;
    }
    return 0;
}

void CmfPlayer::play() {
    regs.dx = status_.address.segment;
    regs.ax = status_.address.offset;
    callDriver(1);
    callDriver(7);
    if (musicSize == 0) return;
    int32_t ticksPerSecond = headerWord(0x0C);
    regs.ax = uint16_t(int32_t(kPitHz) / ticksPerSecond);
    callDriver(4);
    regs.cx = headerWord(0x24);
    regs.dx = musicData.address.segment;
    regs.ax = uint16_t(musicData.address.offset + headerWord(0x06));
    callDriver(2);
    regs.dx = musicData.address.segment;
    regs.ax = uint16_t(musicData.address.offset + headerWord(0x08));
    callDriver(6);
}

void CmfPlayer::stop() { callDriver(7); }

bool CmfPlayer::hasEnded() const { return !status_ || pc::peekb(status_.address) == 0; }

void CmfPlayer::freeMusic() {
    if (musicSize > 0) pc::heapFree(musicData);
    musicData = {};
    musicSize = 0;
}
