// Pieces of scenery shared by the menu pictures and the intro.
#pragma once

#include <string>

#include "demo/generator/image.h"

namespace demo {

struct Theme {
    Rgb dark, mid, light, accent;
};

// A sports car in profile, nose to the left, its box from (x, y) `w` wide (w * 0.34 high).
void drawCar(Canvas& c, float x, float y, float w, Rgb body, Rgb glass, float glow = 0.0f);
// A menu item: a framed button with an icon and a Czech label, 140 x 56.
enum class Icon {
    Flag,
    Car,
    Loop,
    Gear,
    Exit,
    CarSwap,
    Spotlight,
    Back,
    LoopSwap,
    Info,
    Gauge,
    Speaker,
    Note,
    Link,
    Check
};
Canvas menuItem(const std::string& label, Icon icon, const Theme& theme);
void drawIcon(Canvas& c, Icon icon, float cx, float cy, float size, const Theme& theme);
// The left column behind the items and the band under the hint line, on a canvas of
// 640 x 400 whose other pixels are left uncovered.
Canvas menuBar(const Theme& theme);
// Large title letters of a screen, on an uncovered canvas of the given size.
Canvas titlePicture(const std::string& title, const std::string& subtitle, int w, int h, const Theme& theme,
                    float size);

}  // namespace demo
