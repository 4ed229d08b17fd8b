// SSP palettes: 3-byte records of red, green, blue (0..255), record n for palette
// entry n, no header; a complete file is 256 records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    constexpr bool operator==(const PaletteEntry&) const = default;
};

using Palette = std::array<PaletteEntry, 256>;

inline constexpr uint32_t kSspRecordSize = 3;
inline constexpr uint32_t kSspFileSize = 256 * kSspRecordSize;

// The 768 bytes of a whole palette.
std::vector<uint8_t> encodeSsp(const Palette& palette);

enum class SspError {
    None,
    Empty,          // at least one record is always read
    PartialRecord,  // the file ends inside a record
};

struct SspLoad {
    SspError error = SspError::None;
    Palette palette{};
    // How many entries, from 0 up, the file set (at most 256); the loader writes
    // these to the DAC, the others keep their values.
    uint16_t entriesSet = 0;
    explicit operator bool() const { return error == SspError::None; }
};

// The palette after loading `file` over `previous`, as the loader reads it: record i
// goes to entry i mod 256 (a 257th record sets entry 0 again), entries after the last
// record keep their values. An empty file or one that ends inside a record is the
// loader's read error.
SspLoad loadSspRecords(const Palette& previous, std::span<const uint8_t> file);

}  // namespace formats
