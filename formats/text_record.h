// Records of the text definitions file "texty.def": 120 bytes each, no header; text n
// is record n. Bytes 0..79 hold the long text (640 x 400 mode and the half-size style),
// bytes 80..119 the short text (the readable style of 320 x 200). Every byte of a field
// is a character, padding included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace formats {

inline constexpr uint32_t kTextRecordSize = 120;
inline constexpr uint32_t kLongTextSize = 80;
inline constexpr uint32_t kShortTextSize = 40;

enum class TextVariant { Long, Short };

constexpr uint32_t textFieldSize(TextVariant v) { return v == TextVariant::Long ? kLongTextSize : kShortTextSize; }
// Where text n of that variant starts (32-bit: text 600 starts at 72,000).
constexpr uint32_t textFieldOffset(uint16_t n, TextVariant v) {
    return uint32_t(n) * kTextRecordSize + (v == TextVariant::Long ? 0 : kLongTextSize);
}
// The file size text n of that variant needs: a last record holding only its long
// text still serves the long text.
constexpr uint32_t textRequiredSize(uint16_t n, TextVariant v) { return textFieldOffset(n, v) + textFieldSize(v); }
constexpr uint32_t textCount(uint32_t fileSize) { return fileSize / kTextRecordSize; }

// Text n of the whole file's bytes, exactly 80 or 40 bytes; nullopt when the file is
// too short for it.
std::optional<std::string> readTextRecord(std::span<const uint8_t> file, uint16_t n, TextVariant variant);

// A typed line cut to `size` bytes, or padded to it with bytes of value 0.
std::string fitTextField(std::string_view text, uint32_t size);

// One record: the long text cut or padded to 80 bytes, then the short one to 40.
std::array<uint8_t, kTextRecordSize> buildTextRecord(std::string_view longText, std::string_view shortText);

}  // namespace formats
