// The bitmap font picture in extended memory (placeholder until it lands).
#pragma once

#include "graphics/xms.h"

// The font's extended-memory block, 0 when none; freed with the frame buffer.
extern XmsHandle fontHandle;

// Loads "GRAFIKA\fontsvga.obr" into a new block; called right after the frame
// buffer is allocated.
bool loadFont();
