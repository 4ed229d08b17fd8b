// WAD archives: a directory of named lumps ("IWAD" or "PWAD", count, directory offset).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace midi {

struct WadLump {
    std::string name;
    std::span<const uint8_t> bytes;
};

// Every lump in directory order; nullopt when the bytes are no WAD or a lump lies
// outside them.
std::optional<std::vector<WadLump>> readWadDirectory(std::span<const uint8_t> wad);
// The last lump of that name (as later lumps replace earlier ones), if any.
std::optional<std::span<const uint8_t>> findWadLump(std::span<const uint8_t> wad, std::string_view name);

}  // namespace midi
