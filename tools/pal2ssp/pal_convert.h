// Palette files to SSP bytes, three a colour in the order of the file. Known by their
// first bytes: a RIFF palette ("RIFF", "PAL " and a data chunk), a GIMP palette
// ("GIMP Palette"), a JASC-PAL file ("JASC-PAL", "0100", the count) and otherwise a
// PAL text of one colour a line. A colour line is three whole numbers 0..255 separated
// by spaces or tabs (blanks before and after are allowed; a GIMP line may name its
// colour after them); lines end with LF or CR LF, a Ctrl-Z ends the text. A file with
// any other line, no colour or more than 256 is refused as a whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pal2ssp {

inline constexpr size_t kMaxColours = 256;

struct PaletteRead {
    std::vector<uint8_t> ssp;
    std::string refusal;  // why the file is refused ("line N: ..." for a text); empty when read
};

// Any of the known kinds, told by its first bytes.
PaletteRead readPalette(std::span<const uint8_t> file);

PaletteRead readPlainPal(std::string_view text);
PaletteRead readJascPal(std::string_view text);
PaletteRead readGimpPal(std::string_view text);
PaletteRead readRiffPal(std::span<const uint8_t> file);

// The found name without its first dot and the three characters after it, plus ".ssp".
std::string sspNameFor(std::string_view palName);

}  // namespace pal2ssp
