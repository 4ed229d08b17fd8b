// The corner animation of the menu screens: horizontal lines in the top-right corner
// whose lengths follow a logarithm, swept by a highlight once per clock tick.
#pragma once

#include <cstdint>

#include "graphics/graphics_state.h"

inline constexpr uint8_t kEffectLineColour = 100;
inline constexpr uint8_t kEffectHighlightColour = 200;

// Ln(n) x 20 rounded, for n 1..100: the length - 1 of the line of row 100 - n.
int effectLineLength(int n);
// One step at most once per clock tick, then the magnifier when it is on.
void updateMenuEffect();
// The next step starts a new sweep with the stride of the current mode.
void restartMenuEffect();
