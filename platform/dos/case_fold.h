// Case folding of code page 852 bytes, as DOS compares file names: letters with and
// without diacritics, each to its small letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::internal {

uint8_t foldCp852(uint8_t c);
std::string foldName(std::string_view cp852);

}  // namespace pc::internal
