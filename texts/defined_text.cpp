#include "texts/defined_text.h"

#include "base/settings.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "platform/runtime/file.h"

formats::TextVariant definedTextVariant() {
    if (graphicsState().videoMode == kVesaMode || settings.normalTextStyle) return formats::TextVariant::Long;
    return formats::TextVariant::Short;
}

void showDefinedText(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) {
    pc::File file;
    if (!file.reset(kTextTableName, pc::dos::OpenMode::Read)) return;
    const formats::TextVariant variant = definedTextVariant();
    // The field ends where the text needs the file to reach (textRequiredSize), so a
    // whole field read is the size check: a shorter file gives fewer bytes.
    char field[formats::kLongTextSize];
    const uint32_t size = formats::textFieldSize(variant);
    file.seek(formats::textFieldOffset(n, variant));
    const bool whole = file.readSome(field, size) == size;
    file.close();
    if (whole) drawText(std::string_view(field, size), x, y, colourBase, letterDelay);
}
