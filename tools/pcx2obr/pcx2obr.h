// pcx2obr: every "*.PCX" of the current directory to an OBR picture of the same base name.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine/memory.h"

namespace pcx2obr {

// The found name without its first dot and the three characters after it, plus ".obr".
std::string obrNameFor(std::string_view pcxName);

enum class Conversion {
    Done,
    NotDone,  // the PCX does not open or the OBR cannot be created: silently skipped
    Refused,  // not a picture the tool can convert: one line on standard error
};

// Converts one PCX file; no OBR is written unless it is Done, and an OBR is replaced
// whole or not at all. A PCX palette is loaded
// into the DAC through `dacBlock`, a 768-byte table in conventional memory.
Conversion convertPicture(std::string_view pcxName, const pc::HeapBlock& dacBlock);

// The whole run: every ordinary "*.PCX" file in name order; false when a file was
// refused.
bool convertAllPictures();

}  // namespace pcx2obr
