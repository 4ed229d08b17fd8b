// FFmpeg's libraries, loaded at their first use (ffmpeg_library.cpp).
#pragma once

#include <string>

namespace pc::internal {

// Loads them all; false with the loader's reason when one is missing.
bool loadFfmpeg(std::string& error);

}  // namespace pc::internal
