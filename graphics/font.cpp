#include "graphics/font.h"

XmsHandle fontHandle = 0;

bool loadFont() { return false; }
