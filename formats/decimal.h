// Decimal number text as the run time's value conversion reads it: optional leading
// blanks, an optional sign, then only digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace formats {

// nullopt when the text is not a decimal number or does not fit 32 bits.
std::optional<int32_t> parseDecimal(std::string_view text);

}  // namespace formats
