// The video script player: a slide show of pictures, palettes, sounds and music.
#pragma once

#include <string_view>

void playVideoScript(std::string_view name);
