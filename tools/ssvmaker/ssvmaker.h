// ssvmaker: writes a video script command by command from a text-mode menu. The one
// parameter is the picture directory; the script goes to the current directory,
// named after the directory's last component.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ssvmaker {

// The script's name for a picture directory: its last component after a backslash,
// plus ".ssv" (C:\VIDEO\INTRO gives INTRO.ssv).
std::string scriptNameFor(std::string_view pictureDirectory);

// A typed line read as a number and the rest of the line: the first word after
// leading blanks must be a decimal number; what follows it is dropped.
std::optional<int32_t> typedNumber(std::string_view line);

// The whole program; ends with exit code 0 in every case.
void run();

}  // namespace ssvmaker
