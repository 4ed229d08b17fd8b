// The video script player: a slide show of pictures, palettes, sounds and music.
#pragma once

#include <cstdint>
#include <string_view>

// Plays a script whose pictures leave `transparentColour` out until a "CHANGE COLOR".
// Returns the transparent colour in effect afterwards: the given one after a normal
// end, the script's own after an abort.
uint8_t playVideoScript(std::string_view name, uint8_t transparentColour);
