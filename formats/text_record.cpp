/*
 * Cuts single text fields out of a file of fixed-size records and builds such records, with
 * padding kept as part of each field.
 */
#include "formats/text_record.h"

#include <algorithm>

namespace formats {

std::optional<std::string> readTextRecord(std::span<const uint8_t> file, uint16_t n, TextVariant variant) {
    // This must come before subspan, which needs its range inside the file. 200 bytes serve long
    // text 1 (120 + 80) but not short text 1, which needs 240.
    if (file.size() < textRequiredSize(n, variant)) return std::nullopt;
    auto field = file.subspan(textFieldOffset(n, variant), textFieldSize(variant));
    return std::string(field.begin(), field.end());
}

std::string fitTextField(std::string_view text, uint32_t size) {
    std::string field(text.substr(0, size));
    field.resize(size, '\0');
    return field;
}

std::array<uint8_t, kTextRecordSize> buildTextRecord(std::string_view longText, std::string_view shortText) {
    std::array<uint8_t, kTextRecordSize> record{};
    auto longField = fitTextField(longText, kLongTextSize);
    auto shortField = fitTextField(shortText, kShortTextSize);
    std::copy(longField.begin(), longField.end(), record.begin());
    std::copy(shortField.begin(), shortField.end(), record.begin() + kLongTextSize);
    return record;
}

}  // namespace formats
