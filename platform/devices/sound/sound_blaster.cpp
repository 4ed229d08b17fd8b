/*
 * Plays DSP output on demand: catchUp works out which bytes have come due since the last call,
 * pulls them through the DMA controller and hands them to the timeline and the capture. Port
 * writes feed command(), which gathers a command's arguments before acting; port reads drain the
 * queue of answers and report status bits. Commands and resets call catchUp before changing
 * anything, so bytes already due keep the old settings. schedule() then aims tick_ at the last
 * byte of the block, so that its interrupt comes on time even if the program touches no port.
 */
#include "platform/devices/sound/sound_blaster.h"

#include <algorithm>

#include "platform/devices/sound/audio_timeline.h"
#include "platform/devices/sound/dma.h"
#include "platform/devices/sound/opl.h"
#include "platform/devices/sound/wav_writer.h"

namespace pc {
namespace {

// The DSP answers a reset this long after the reset line falls (about 100 us).
constexpr uint64_t kResetAnswerClocks = 120;
// After each byte written the DSP reports busy for a moment (about 70 us, longer
// than a clock quantum, so a program that polls the bit sees it).
constexpr uint64_t kBusyClocks = 80;

}  // namespace

// Keeps references to the DMA controller and the FM chip, so both must outlive this object.
SoundBlaster::SoundBlaster(Machine& m, const SoundBlasterConfig& config, DmaController& dma, Opl2& opl)
    : m_(m), config_(config), dma_(dma), opl_(opl) {
    m_.mapPorts(config_.port, uint16_t(config_.port + 0x0F), this);
    tick_.fire = [this] {
        // Plays up to the scheduled moment, which includes the byte due exactly then, and rearms
        // for the next block or for bytes still outstanding.
        catchUp(tick_.when);
        schedule();
    };
    m_.addTimer(&tick_);
    // A program polling the status for the end of a write or the reset's answer sees it
    // when it comes, though no event marks it.
    m_.addWakeSource([this](uint64_t now) {
        uint64_t next = kNever;
        if (busyUntil_ > now) next = busyUntil_;
        if (resetAnswerAt_ != kNever && resetAnswerAt_ > now) next = std::min(next, resetAnswerAt_);
        return next;
    });
    captureBuffer_.reserve(4096);
}

SoundBlaster::~SoundBlaster() {
    // The machine was given a pointer to tick_, so it has to let go of it before the member dies.
    m_.removeTimer(&tick_);
    m_.mapPorts(config_.port, uint16_t(config_.port + 0x0F), nullptr);
}

// Rounds to the nearest hertz: time constant 165 gives divisor 91 and (1000000 + 45) / 91 = 10989.
// The divisor stays within 1 to 256, so it is never zero.
uint32_t SoundBlaster::sampleRate() const {
    uint32_t divisor = 256u - timeConstant_;
    return (1000000u + divisor / 2) / divisor;
}

// Measures from origin_ and divides last, so rounding does not pile up. With divisor 91, byte 0 is
// due 108 clocks after the origin and byte 99 is due 10857 after it, not 100 x 108 = 10800.
uint64_t SoundBlaster::byteDue(uint64_t index) const {
    uint64_t divisor = 256u - timeConstant_;
    return origin_ + ((index + 1) * divisor * kPitHz) / 1000000u;
}

void SoundBlaster::catchUp(uint64_t clock) {
    auto flushCapture = [&] {
        if (capture_ && !captureBuffer_.empty()) capture_->write8(captureBuffer_.data(), captureBuffer_.size());
        captureBuffer_.clear();
    };
    while (playing_ && !paused_) {
        uint64_t due = byteDue(bytesSinceOrigin_);
        if (due > clock) break;
        // The previous level is held up to the slot in which this byte falls due; level_ changes
        // only afterwards.
        if (timeline_) {
            uint64_t slot = due / kClocksPerSlot;
            if (slot > renderedSlot_) timeline_->fillDsp(renderedSlot_, slot, level_);
            renderedSlot_ = std::max(renderedSlot_, slot);
        }
        // Counted before the transfer, so a refused request still uses up its sample time. Without
        // this the loop would retry the same due time forever. blockDone_ stays put, so the block
        // ends later.
        ++bytesSinceOrigin_;
        uint8_t byte;
        if (!dma_.transferToDevice(config_.dma, byte)) continue;  // no DMA: the DSP waits
        // Unsigned samples become signed 16-bit ones: 0 gives -32768, 128 gives 0, 255 gives
        // 32512. With the speaker off the block still advances and the capture still gets the raw
        // byte.
        level_ = speaker_ ? int16_t((int(byte) - 128) * 256) : 0;
        if (capture_) {
            captureBuffer_.push_back(byte);
            if (captureBuffer_.size() >= 4096) flushCapture();
        }
        if (++blockDone_ >= currentBlock_) {
            blockDone_ = 0;
            requestInterrupt();
            if (!autoInit_ || exitAutoInit_) stopOutput();
        }
    }
    flushCapture();
    if (timeline_) {
        uint64_t slot = clock / kClocksPerSlot;
        if (!playing_) level_ = 0;
        if (slot > renderedSlot_) timeline_->fillDsp(renderedSlot_, slot, level_);
        renderedSlot_ = std::max(renderedSlot_, slot);
    }
}

void SoundBlaster::schedule() {
    if (!playing_ || paused_) {
        tick_.when = kNever;
        return;
    }
    // Wake at the last byte of the block, for its interrupt.
    uint64_t remaining = currentBlock_ > blockDone_ ? currentBlock_ - blockDone_ : 1;
    // A fresh block of 1024 bytes wakes at byteDue(1023). If transfers were refused meanwhile,
    // bytes are left over at that wake and the tick handler schedules again for them.
    tick_.when = byteDue(bytesSinceOrigin_ + remaining - 1);
}

void SoundBlaster::requestInterrupt() {
    if (interruptPending_) return;  // the line stays up until the program acknowledges
    interruptPending_ = true;
    m_.raiseIrq(irqLine());
}

// Replaces whatever is playing: its due bytes are settled first, then the count restarts from now.
// A length of 0 is taken as 1.
void SoundBlaster::startOutput(bool autoInit, uint32_t length) {
    catchUp(m_.now());
    playing_ = true;
    paused_ = false;
    autoInit_ = autoInit;
    exitAutoInit_ = false;
    currentBlock_ = length ? length : 1;
    blockDone_ = 0;
    origin_ = m_.now();
    bytesSinceOrigin_ = 0;
    if (capture_) capture_->setRate(sampleRate());
    schedule();
}

void SoundBlaster::stopOutput() {
    playing_ = false;
    paused_ = false;
    tick_.when = kNever;
}

// The time constant and the block length survive a reset; queued answers and a half-received
// command do not.
void SoundBlaster::reset() {
    catchUp(m_.now());
    stopOutput();
    speaker_ = false;
    readData_.clear();
    interruptPending_ = false;
    argsNeeded_ = 0;
    args_.clear();
    exitAutoInit_ = false;
}

uint8_t SoundBlaster::read(uint16_t port) {
    uint16_t offset = uint16_t(port - config_.port);
    // The reset's answer enters the queue at the first port read after its time, which is soon
    // enough because only reads can observe the queue.
    if (resetAnswerAt_ != kNever && m_.now() >= resetAnswerAt_) {
        readData_.push_back(0xAA);
        resetAnswerAt_ = kNever;
    }
    switch (offset) {
    case 0x08:
    case 0x09: return opl_.read(offset == 0x08 ? 0x388 : 0x389);
    case 0x0A:
        if (!readData_.empty()) {
            lastRead_ = readData_.front();
            readData_.pop_front();
        }
        return lastRead_;
    case 0x0C: return m_.now() < busyUntil_ ? 0xFF : 0x7F;
    case 0x0E:
        interruptPending_ = false;  // acknowledges the 8-bit interrupt
        return readData_.empty() ? 0x7F : 0xFF;
    default: return 0xFF;
    }
}

void SoundBlaster::write(uint16_t port, uint8_t value) {
    uint16_t offset = uint16_t(port - config_.port);
    switch (offset) {
    case 0x06:
        // The answer is timed from the 1 to 0 change; a 0 with no 1 before it does nothing, and
        // another 1 cancels an answer still to come.
        if (value & 1) {
            reset();
            resetHigh_ = true;
            resetAnswerAt_ = kNever;
        } else if (resetHigh_) {
            resetHigh_ = false;
            resetAnswerAt_ = m_.now() + kResetAnswerClocks;
        }
        return;
    case 0x08: opl_.write(0x388, value); return;
    case 0x09: opl_.write(0x389, value); return;
    case 0x0C:
        busyUntil_ = m_.now() + kBusyClocks;
        command(value);
        return;
    default: return;
    }
}

void SoundBlaster::command(uint8_t value) {
    // While arguments are outstanding a byte is data, even if it equals a command code. Thus 48h,
    // FFh, 03h sets a block of 3FFh + 1 = 1024 bytes.
    if (argsNeeded_ > 0) {
        args_.push_back(value);
        if (--argsNeeded_ > 0) return;
    } else {
        pendingCommand_ = value;
        args_.clear();
        switch (value) {
        case 0x10:
        case 0x40: argsNeeded_ = 1; return;
        case 0x14:
        case 0x48: argsNeeded_ = 2; return;
        default: break;
        }
    }
    catchUp(m_.now());
    switch (pendingCommand_) {
    case 0x10:  // direct output
        level_ = speaker_ ? int16_t((int(args_[0]) - 128) * 256) : 0;
        break;
    case 0x14:  // 8-bit single-cycle output of length + 1 bytes
        startOutput(false, uint32_t(args_[0] | (args_[1] << 8)) + 1);
        break;
    case 0x1C:  // 8-bit auto-initialised output in blocks of the set size
        startOutput(true, blockLength_);
        break;
    case 0x40:
        timeConstant_ = args_[0];
        // Rebased so that the new divisor times only the bytes to come; blockDone_ is kept, so the
        // block's length does not change.
        if (playing_) {
            origin_ = m_.now();
            bytesSinceOrigin_ = 0;
            schedule();
        }
        break;
    case 0x48: blockLength_ = uint32_t(args_[0] | (args_[1] << 8)) + 1; break;
    case 0xD0:  // pause
        paused_ = true;
        tick_.when = kNever;
        break;
    case 0xD4:  // continue
        if (playing_ && paused_) {
            paused_ = false;
            // Without a new origin the whole pause would count as elapsed playing time and its
            // bytes would fall due at once.
            origin_ = m_.now();
            bytesSinceOrigin_ = 0;
            schedule();
        }
        break;
    case 0xD1: speaker_ = true; break;
    case 0xD3:
        speaker_ = false;
        level_ = 0;
        break;
    case 0xD8: readData_.push_back(speaker_ ? 0xFF : 0x00); break;
    case 0xDA:  // leave auto-initialise mode at the end of the block
        exitAutoInit_ = true;
        break;
    case 0xE1:  // version 2.01
        readData_.push_back(0x02);
        readData_.push_back(0x01);
        break;
    case 0xF2: requestInterrupt(); break;
    default: break;
    }
}

}  // namespace pc
