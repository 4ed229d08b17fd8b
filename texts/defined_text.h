// Texts by number from the text definitions file "texty.def": each record holds a
// long text for 640 x 400 (and the half-size style) and a short one for the readable
// style of 320 x 200. The file is opened and closed for every text drawn.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/text_record.h"

inline constexpr std::string_view kTextTableName = "texty.def";

// The variant the current screen mode and text style draw.
formats::TextVariant definedTextVariant();

// Draws text `n` at (x, y) with drawText; a missing file or record draws nothing.
void showDefinedText(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay);
