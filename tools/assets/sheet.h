// A contact sheet: pictures drawn with their palettes side by side into one RGB
// picture, rows filled left to right, each with its name under it in a small font of
// its own (letters shown in capitals, other characters as '?').
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/obr.h"
#include "formats/ssp.h"

namespace assets {

struct SheetPicture {
    std::string name;
    formats::ObrImage image;
    formats::Palette palette;
};

struct Sheet {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
};

// `rowWidth`: rows break before a picture that would pass it (a wider picture takes
// a row of its own).
Sheet drawSheet(const std::vector<SheetPicture>& pictures, uint32_t rowWidth = 1280);

// The pixels a name takes in the sheet's font.
uint32_t labelWidth(const std::string& name);

}  // namespace assets
