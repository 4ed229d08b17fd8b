// pal2ssp: every "*.PAL" of the current directory to an SSP palette of the same base name.
#pragma once

#include <string_view>

namespace pal2ssp {

// Converts one PAL file; false when it does not open or the SSP cannot be created.
bool convertPalette(std::string_view palName);

// The whole run: every ordinary "*.PAL" file in name order.
void convertAllPalettes();

}  // namespace pal2ssp
