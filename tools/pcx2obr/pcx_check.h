// What pcx2obr refuses before it decodes: files too short for the 128-byte header,
// pictures that are not 8 bits in one plane (header bytes 3 and 65), a window that
// ends before it begins and lines shorter than the window is wide.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pcx2obr {

inline constexpr uint32_t kPcxBitsOffset = 3;
inline constexpr uint32_t kPcxPlanesOffset = 65;

// Why a file of `fileSize` bytes that starts with `head` (up to 128 bytes) cannot be
// converted; empty when it can.
std::string whyNotConvertible(std::span<const uint8_t> head, uint32_t fileSize);

}  // namespace pcx2obr
