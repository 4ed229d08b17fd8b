// pal2ssp: every "*.PAL" of the current directory to an SSP palette of the same base name.
#pragma once

#include <string_view>

namespace pal2ssp {

enum class Conversion {
    Done,
    NotDone,  // the PAL does not open or the SSP cannot be created: silently skipped
    Refused,  // not a palette it can read: one line on standard error, no SSP
};

// Converts one palette file; an SSP is replaced whole or not at all.
Conversion convertPalette(std::string_view palName);

// The whole run: every ordinary "*.PAL" file in name order; false when a file was
// refused.
bool convertAllPalettes();

}  // namespace pal2ssp
