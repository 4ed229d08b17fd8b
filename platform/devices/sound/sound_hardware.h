// The machine's sound devices (DMA controller, Sound Blaster DSP, OPL2), the audio
// timeline they fill, and the capture files of PC_DAC_WAV and PC_FM_WAV.
#pragma once

#include <memory>

#include "platform/devices/sound/audio_timeline.h"
#include "platform/devices/sound/dma.h"
#include "platform/devices/sound/opl.h"
#include "platform/devices/sound/sound_blaster.h"
#include "platform/devices/sound/wav_writer.h"
#include "platform/machine/machine.h"

namespace pc {

class SoundHardware {
public:
    explicit SoundHardware(Machine& m);
    ~SoundHardware();

    // Brings every device's output up to the machine's present moment.
    void renderUpToNow();
    // The audio host listens from now on: the devices fill the timeline.
    void listen();
    void closeCaptures();

    DmaController& dma() { return *dma_; }
    SoundBlaster* soundBlaster() { return sb_.get(); }  // null when no card
    Opl2* opl() { return opl_.get(); }                  // null when no card
    AudioTimeline& timeline() { return timeline_; }

private:
    Machine& m_;
    AudioTimeline timeline_;
    WavWriter dacCapture_;
    WavWriter fmCapture_;
    bool listening_ = false;
    std::unique_ptr<DmaController> dma_;
    std::unique_ptr<Opl2> opl_;
    std::unique_ptr<SoundBlaster> sb_;
};

namespace internal {
// Builds the sound devices of a new machine (the machine owns them).
void installSoundHardware(Machine& m);
// The current machine's sound devices, null when there is no machine.
SoundHardware* soundHardware();
}  // namespace internal

}  // namespace pc
