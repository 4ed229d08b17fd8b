// Screenshots of the frame buffer as OS/2 1.x bitmaps "ss" + five digits + ".bmp".
#pragma once

#include <cstdint>
#include <string>

// "ss00007.bmp" for 7.
std::string screenshotName(uint16_t counter);
// Saves the frame buffer under the working palette and counts on; a file that cannot
// be created is no screenshot.
void takeScreenshot();
