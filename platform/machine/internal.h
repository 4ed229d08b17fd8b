// The board's memory map and start-up of memory and far code; platform code only.
#pragma once

#include <chrono>

#include "platform/machine/machine.h"

namespace pc::internal {

// Memory map (segments).
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kStaticDataSegment = 0x0060;
inline constexpr uint16_t kHeapFirstSegment = 0x0600;
inline constexpr uint16_t kHeapEndSegment = 0xA000;
inline constexpr uint16_t kProgramCodeSegment = 0xC800;
inline constexpr uint16_t kResidentFirstSegment = 0xD000;
inline constexpr uint16_t kResidentEndSegment = 0xF000;
inline constexpr uint16_t kBiosCodeSegment = 0xF000;

// Largest PC_CONV_KB the heap area can hold.
inline constexpr uint32_t kMaxConvKb = (uint32_t(kHeapEndSegment - kHeapFirstSegment) * 16) / 1024;

// How many pointers into the graphics window (A000:0000, 64 KiB) memoryAt has handed
// out: whatever writes there takes one first.
uint64_t graphicsWindowLends();

// Checks that the conventional memory figures can be laid out; empty when they can.
std::string checkHeapLayout(uint32_t convKb, uint32_t blockKb);

void resetMemory(const MachineConfig& config);
// The linear end of the bytes asked for by the live heap block that holds `linear`
// (what the block's owner put there ends before it); 0 when no heap block holds it.
uint32_t heapBlockEnd(uint32_t linear);
void resetCode();

// Text for a message line: control bytes (NUL included) as \xNN.
std::string escapeControlBytes(std::string_view text);

// The exit code of a run whose input (script or standard input) ended first.
inline constexpr int kInputEndedCode = 3;
// A BIOS service registered at F000:xxxx.
FarPtr installBiosCode(Handler code);
// Whether code is registered at `address` (without, a call there is a bare IRET).
bool hasCode(FarPtr address);

}  // namespace pc::internal
