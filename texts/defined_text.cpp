#include "texts/defined_text.h"

#include <string>

#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "platform/file.h"
#include "setup/settings.h"

formats::TextVariant definedTextVariant() {
    if (videoMode == kVesaMode || settings.normalTextStyle) return formats::TextVariant::Long;
    return formats::TextVariant::Short;
}

void showDefinedText(uint16_t n, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) {
    pc::File file;
    if (!file.reset(kTextTableName, pc::dos::OpenMode::Read)) return;
    const formats::TextVariant variant = definedTextVariant();
    if (file.size() >= formats::textRequiredSize(n, variant)) {
        std::string text(formats::textFieldSize(variant), '\0');
        file.seek(formats::textFieldOffset(n, variant));
        file.read(text.data(), uint32_t(text.size()));
        drawText(text, x, y, colourBase, letterDelay);
    }
    file.close();
}
