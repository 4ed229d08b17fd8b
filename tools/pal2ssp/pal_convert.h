// PAL palette text to SSP bytes: per line three decimal values ended by a space, a
// space and the line end (CR LF, or LF alone), each written as its low 8 bits; lines
// are read until the end of the text (its physical end or a Ctrl-Z). The three header
// lines of a JASC-PAL file are passed over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pal2ssp {

// A value's text as a 16-bit integer; 0 when it is not a decimal number in
// -32768..32767.
int16_t palValue(std::string_view text);

// The SSP bytes of a whole PAL file. One line is always attempted, so an empty file
// gives three zero bytes.
std::vector<uint8_t> palToSsp(std::span<const uint8_t> text);

// The found name without its first dot and the three characters after it, plus ".ssp".
std::string sspNameFor(std::string_view palName);

}  // namespace pal2ssp
