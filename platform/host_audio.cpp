// The audio host (SDL2): the DSP and the FM chip mixed to the device.
#include "platform/internal.h"

namespace pc::internal {

void attachAudioHost(Machine&) {}

}  // namespace pc::internal
