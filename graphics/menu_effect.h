// The corner animation of the menu screens: horizontal lines in the top-right corner
// whose lengths follow a logarithm, swept by a highlight once per clock tick.
#pragma once

#include <cstdint>

// 0 start a new sweep, 1 upward, 2 downward, 3 both.
extern uint8_t effectPhase;
extern uint8_t effectPosition;  // 2..102, even
extern uint8_t effectStride;    // 4 div VideoMode
extern uint32_t lastEffectTick;

inline constexpr uint8_t kEffectLineColour = 100;
inline constexpr uint8_t kEffectHighlightColour = 200;

// Ln(n) x 20 rounded, for n 1..100: the length - 1 of the line of row 100 - n.
int effectLineLength(int n);
// One step at most once per clock tick, then the magnifier when it is on.
void updateMenuEffect();
// The next step starts a new sweep with the stride of the current mode.
void restartMenuEffect();
