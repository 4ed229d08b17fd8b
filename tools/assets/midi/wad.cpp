/*
 * Reads the directory of a WAD archive held in memory and looks lumps up in it by exact name. The
 * lumps are views into the caller's bytes, which must outlive them.
 */
#include "tools/assets/midi/wad.h"

#include <cstring>

namespace midi {
namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::optional<std::vector<WadLump>> readWadDirectory(std::span<const uint8_t> wad) {
    if (wad.size() < 12 || (std::memcmp(wad.data(), "IWAD", 4) != 0 && std::memcmp(wad.data(), "PWAD", 4) != 0))
        return std::nullopt;
    uint64_t count = le32(wad.data() + 4), at = le32(wad.data() + 8);
    // The offset is tested first so that the subtraction cannot wrap. Dividing the room left by
    // 16, the size of an entry, bounds the count before memory is reserved for it.
    if (at > wad.size() || count > (wad.size() - at) / 16) return std::nullopt;
    std::vector<WadLump> lumps;
    lumps.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = wad.data() + at + i * 16;
        uint64_t offset = le32(entry), size = le32(entry + 4);
        if (offset > wad.size() || size > wad.size() - offset) return std::nullopt;
        // A name of eight characters has no zero byte after it.
        size_t length = 0;
        while (length < 8 && entry[8 + length]) ++length;
        lumps.push_back(
            {std::string(reinterpret_cast<const char*>(entry + 8), length), wad.subspan(size_t(offset), size_t(size))});
    }
    return lumps;
}

std::optional<std::span<const uint8_t>> findWadLump(std::span<const uint8_t> wad, std::string_view name) {
    auto lumps = readWadDirectory(wad);
    if (!lumps) return std::nullopt;
    for (auto it = lumps->rbegin(); it != lumps->rend(); ++it)
        if (it->name == name) return it->bytes;
    return std::nullopt;
}

}  // namespace midi
