// pcx2obr: every "*.PCX" of the current directory to an OBR picture of the same base name.
#pragma once

#include <string>
#include <string_view>

#include "platform/memory.h"

namespace pcx2obr {

// The found name without its first dot and the three characters after it, plus ".obr".
std::string obrNameFor(std::string_view pcxName);

// Converts one PCX file; false when it does not open (then no OBR is written) or the
// OBR cannot be created. A PCX palette is loaded into the DAC through `dacBlock`, a
// 768-byte table in conventional memory. A picture that is refused gets one line
// "pcx2obr: NAME: why" on standard error and no OBR; `refused` tells it apart.
bool convertPicture(std::string_view pcxName, const pc::HeapBlock& dacBlock, bool* refused = nullptr);

// The whole run: every ordinary "*.PCX" file in name order. Exit code 1 when a
// picture was refused, else 0.
void convertAllPictures();

}  // namespace pcx2obr
