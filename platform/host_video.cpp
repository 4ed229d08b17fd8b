// The window host (SDL2) for the graphics and text screens.
#include "platform/internal.h"

namespace pc::internal {

void attachVideoHost(Machine&) {}

}  // namespace pc::internal
