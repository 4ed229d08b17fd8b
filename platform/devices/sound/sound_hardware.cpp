/*
 * Builds the sound devices a machine's configuration asks for, connects them to the capture files
 * and, once listen() is called, to the timeline. The devices render only when told to:
 * renderUpToNow brings them to the machine's present and then moves the timeline's finished mark.
 * Closing the captures renders the remaining output first.
 */
#include "platform/devices/sound/sound_hardware.h"

#include <cstdio>

#include "platform/machine/machine_impl.h"

namespace pc {
namespace {

SoundHardware* current = nullptr;

}  // namespace

SoundHardware::SoundHardware(Machine& m) : m_(m) {
    const MachineConfig& c = m_.config();
    dma_ = std::make_unique<DmaController>(m_);
    if (c.soundBlaster.present) {
        opl_ = std::make_unique<Opl2>(m_);
        sb_ = std::make_unique<SoundBlaster>(m_, c.soundBlaster, *dma_, *opl_);
        // The DMA count moves only when the DSP plays bytes, so the DSP is brought up to date
        // before the count is read.
        dma_->beforeRead = [this] { sb_->catchUp(m_.now()); };
    }
    if (!c.dacWav.empty() && !dacCapture_.open(c.dacWav, 10989, 8))
        std::fprintf(stderr, "pc: PC_DAC_WAV='%s' cannot be written\n", c.dacWav.c_str());
    if (!c.fmWav.empty() && !fmCapture_.open(c.fmWav, kSlotRate, 16))
        std::fprintf(stderr, "pc: PC_FM_WAV='%s' cannot be written\n", c.fmWav.c_str());
    // No timeline until listen(). A capture that failed to open is passed as null, and the machine
    // runs on without it.
    if (sb_) sb_->setOutputs(nullptr, dacCapture_.isOpen() ? &dacCapture_ : nullptr);
    if (opl_) opl_->setOutputs(nullptr, fmCapture_.isOpen() ? &fmCapture_ : nullptr);
    m_.addShutdownStep([this] { closeCaptures(); });
    current = this;
}

SoundHardware::~SoundHardware() {
    closeCaptures();
    // A newer instance may have taken over the pointer, and that one must stay.
    if (current == this) current = nullptr;
}

void SoundHardware::listen() {
    if (listening_) return;
    listening_ = true;
    timeline_.open();
    // Starts the mark at the present, so the time before anyone listened is not filled in.
    timeline_.finished = m_.now() / kClocksPerSlot;
    if (sb_) sb_->setOutputs(&timeline_, dacCapture_.isOpen() ? &dacCapture_ : nullptr);
    if (opl_) opl_->setOutputs(&timeline_, fmCapture_.isOpen() ? &fmCapture_ : nullptr);
}

void SoundHardware::renderUpToNow() {
    uint64_t now = m_.now();
    if (sb_) sb_->catchUp(now);
    if (opl_) opl_->catchUp(now);
    if (listening_) {
        uint64_t slot = now / kClocksPerSlot;
        if (!sb_) timeline_.fillDsp(timeline_.finished, slot, 0);
        if (!opl_) {
            // After a long gap only the last kSize slots get silence; the subtraction is reached
            // only when slot exceeds kSize.
            uint64_t from = slot - timeline_.finished > AudioTimeline::kSize ? slot - AudioTimeline::kSize
                                                                             : timeline_.finished;
            for (uint64_t s = from; s < slot; ++s) timeline_.putFm(s, 0);
        }
        // Moved last, once both the DSP and FM streams reach this slot.
        timeline_.finished = slot;
    }
}

// Runs as a shutdown step and again from the destructor; by then the files are closed, so the
// isOpen checks skip the rendering.
void SoundHardware::closeCaptures() {
    // What was played up to the end belongs in the files.
    if (sb_ && dacCapture_.isOpen()) sb_->catchUp(m_.now());
    if (opl_ && fmCapture_.isOpen()) opl_->catchUp(m_.now());
    dacCapture_.close();
    fmCapture_.close();
}

namespace internal {

void installSoundHardware(Machine& m) { m.impl().devices.push_back(std::make_shared<SoundHardware>(m)); }

SoundHardware* soundHardware() { return Machine::exists() ? current : nullptr; }

}  // namespace internal
}  // namespace pc
