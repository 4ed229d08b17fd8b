/*
 * Overwrites the shared record in place, so references to it stay valid.
 */
#include "graphics/graphics_state.h"

void resetGraphicsState() { graphicsState() = GraphicsState{}; }
