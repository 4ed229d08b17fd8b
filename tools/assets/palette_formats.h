// Palettes in the formats of paint programs, beside SSP: GIMP's .gpl text, JASC-PAL
// text, the PAL text of the tool chain (lines "R G B"), Photoshop's .act (768 bytes of
// RGB, optionally a 4-byte trailer of the colour count and the transparent index, both
// big-endian) and PNG (an indexed picture's palette, or a truecolour swatch of 16 x 16
// cells). Every one carries 8-bit components, as SSP does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ssp.h"

namespace assets {

enum class PaletteFormat { Ssp, Gpl, Jasc, PalText, Act, Png };

std::string_view paletteFormatName(PaletteFormat format);

struct PaletteFile {
    formats::Palette colours{};  // entries from `count` on are black
    uint16_t count = 256;        // entries the file holds, 1..256
    int transparent = -1;        // the .act trailer's transparent index, -1 none
};

struct PaletteRead {
    std::optional<PaletteFile> palette;
    std::string error;  // why not; text formats name the line
};

// The format a file of this name is written in (by extension, any letter case; .pal is
// written as JASC-PAL); nullopt for another extension.
std::optional<PaletteFormat> paletteFormatForName(const std::filesystem::path& name);
// The format of file bytes: by their header (GIMP Palette, JASC-PAL, the PNG signature),
// else by the name's extension (.pal without the JASC header is PAL text), else a
// size of 768 or 772 bytes is ACT and another multiple of 3 is SSP.
std::optional<PaletteFormat> detectPaletteFormat(const std::filesystem::path& name, std::span<const uint8_t> bytes);

PaletteRead decodePalette(std::span<const uint8_t> bytes, PaletteFormat format);
PaletteRead decodeGpl(std::string_view text);
PaletteRead decodeJasc(std::string_view text);
PaletteRead decodePalText(std::string_view text);
PaletteRead decodeAct(std::span<const uint8_t> bytes);
PaletteRead decodeSsp(std::span<const uint8_t> bytes);
PaletteRead decodePngPalette(std::span<const uint8_t> bytes);

// A palette file of any of these formats, detected as above.
PaletteRead readPaletteFile(const std::filesystem::path& path);

// The file bytes; `name` is the palette's name in a .gpl. An .act carries the trailer
// when it holds fewer than 256 colours or a transparent index.
std::vector<uint8_t> encodePalette(const PaletteFile& palette, PaletteFormat format, std::string_view name = {});

}  // namespace assets
