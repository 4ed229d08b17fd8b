// The page's keys (KeyboardEvent.code) as PC scan codes (set 1).
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::internal {

// 0 for a key the PC keyboard does not have.
uint8_t scanCodeOfKey(std::string_view code);
// The int 16h 12h shift bit a modifier key holds (ShiftLeft, ControlRight, ...); 0 for others.
uint16_t shiftBitOfKey(std::string_view code);

}  // namespace pc::internal
