#include "platform/machine/speaker.h"

#include <atomic>

namespace pc::internal {
namespace {

// Read by the audio host when it mixes; written from the program's thread.
std::atomic<uint32_t> tone{0};
std::atomic<bool> sounded{false};

}  // namespace

void setSpeakerTone(uint32_t hz) {
    tone.store(hz, std::memory_order_relaxed);
    if (hz) sounded.store(true, std::memory_order_relaxed);
}

bool speakerHasSounded() { return sounded.load(std::memory_order_relaxed); }

uint32_t speakerTone() { return tone.load(std::memory_order_relaxed); }

}  // namespace pc::internal
