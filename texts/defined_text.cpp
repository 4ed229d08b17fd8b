/*
 * Loads a stretch of text fields in one read and draws single texts out of the kept bytes. The
 * variant is chosen once, in the constructor, so a DefinedTexts has to be built anew after the
 * screen mode or text style changes. A failed open or a short read leaves fewer bytes in fields_,
 * and show measures each text against them.
 */
#include "texts/defined_text.h"

#include "base/settings.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "platform/runtime/file.h"

formats::TextVariant definedTextVariant() {
    if (graphicsState().videoMode == kVesaMode || settings.normalTextStyle) return formats::TextVariant::Long;
    return formats::TextVariant::Short;
}

DefinedTexts::DefinedTexts(uint16_t first, uint16_t last) : variant_(definedTextVariant()), first_(first), last_(last) {
    pc::File file;
    if (first > last || !file.reset(kTextTableName, pc::dos::OpenMode::Read)) return;
    // The range ends where its last text needs the file to reach (textRequiredSize), so
    // what the read brings is the size check of every text in it.
    const uint32_t from = formats::textFieldOffset(first, variant_);
    // Long texts 2 to 7 ask for bytes 240 to 920; a file of 560 bytes leaves 320, enough for texts
    // 2 to 4.
    fields_.resize(formats::textRequiredSize(last, variant_) - from);
    file.seek(from);
    fields_.resize(file.readSome(fields_.data(), uint32_t(fields_.size())));
    file.close();
}

void DefinedTexts::show(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) const {
    if (n < first_ || n > last_) return;
    const uint32_t at = formats::textFieldOffset(n, variant_) - formats::textFieldOffset(first_, variant_);
    const uint32_t size = formats::textFieldSize(variant_);
    if (at + size <= fields_.size())
        drawText(std::string_view(fields_).substr(at, size), x, y, colourBase, letterDelay);
}

void showDefinedText(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) {
    DefinedTexts(n, n).show(n, x, y, colourBase, letterDelay);
}
