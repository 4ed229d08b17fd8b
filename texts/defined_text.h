// Texts by number from the text definitions file "texty.def": each record holds a
// long text for 640 x 400 (and the half-size style) and a short one for the readable
// style of 320 x 200. A screen that shows several texts reads them with one open and
// one read; a single text opens and closes the file for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_record.h"

inline constexpr std::string_view kTextTableName = "texty.def";

// The variant the current screen mode and text style draw.
formats::TextVariant definedTextVariant();

// Texts first..last in the variant the screen draws now, read at once; the file is not
// kept open. A missing file or record draws nothing.
class DefinedTexts {
public:
    DefinedTexts(uint16_t first, uint16_t last);
    // Draws text n (first..last) with drawText.
    void show(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) const;

private:
    formats::TextVariant variant_;
    uint16_t first_, last_;
    std::string fields_;  // from text first's field on, as far as the file reaches
};

// Draws text `n` at (x, y) with drawText; a missing file or record draws nothing.
void showDefinedText(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay);
