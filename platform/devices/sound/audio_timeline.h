// The machine's audio on its own clock: one slot per OPL2 sample (24 PIT clocks,
// about 49,716 a second), holding the DSP's and the FM chip's levels side by side.
// The devices fill it as the machine's time passes; the audio host reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

inline constexpr uint64_t kClocksPerSlot = 24;
inline constexpr uint32_t kSlotRate = 49716;

class AudioTimeline {
public:
    static constexpr size_t kSize = size_t(1) << 16;  // about 1.3 seconds

    // The slots are made when a listener first needs them, silent.
    void open() {
        if (!dsp_.empty()) return;
        dsp_.assign(kSize, 0);
        fm_.assign(kSize, 0);
    }

    void fillDsp(uint64_t from, uint64_t to, int16_t level) {
        if (to - from > kSize) from = to - kSize;
        for (uint64_t s = from; s < to; ++s) dsp_[s & (kSize - 1)] = level;
    }
    void putFm(uint64_t slot, int16_t level) { fm_[slot & (kSize - 1)] = level; }
    int32_t dsp(uint64_t slot) const { return dsp_[slot & (kSize - 1)]; }
    int32_t fm(uint64_t slot) const { return fm_[slot & (kSize - 1)]; }

    // Slots before this one are final on both channels.
    uint64_t finished = 0;

private:
    std::vector<int16_t> dsp_;
    std::vector<int16_t> fm_;
};

}  // namespace pc
