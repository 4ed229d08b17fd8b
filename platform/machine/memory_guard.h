// The guard of the heap area (segments 0600h..9FFFh): the program may touch only live
// heap blocks there; an access to free, foreign or freed memory is reported with its
// address and the block it missed, and stops the machine. Platform code only.
#pragma once

#include <cstdint>
#include <string>

namespace pc::internal {

#if KORVANDA_MEMORY_GUARD
inline constexpr bool kMemoryGuard = true;
#else
inline constexpr bool kMemoryGuard = false;
#endif

// Forgets every block and opens the whole memory (while it is cleared); `base` is the
// host address of linear 0. guardArm then closes the heap area.
void guardReset(uint8_t* base);
void guardArm();
void guardAllocated(uint32_t linear, uint32_t bytes);
void guardFreed(uint32_t linear);
// Reports and aborts when [linear, linear + bytes) is not all inside live blocks or
// outside the heap area.
void guardCheck(uint32_t linear, uint32_t bytes);
// What the guard knows about an address, e.g. "8 bytes past the block at 0600:0000
// (64000 bytes)".
std::string guardDescribe(uint32_t linear);

}  // namespace pc::internal
