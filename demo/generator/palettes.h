// The palettes of the demo screens. Every palette shares a common part: black at 0,
// a grey and a navy ramp at the same places, the colours the program draws with
// (the corner animation 100, the needle 167, the line shadows 185 and 195, the text
// shades from 200 on) and the cursor's colours; the rest holds ramps from black of
// the screen's own hues, fine enough for the blend colour search.
#pragma once

#include <vector>

#include "formats/ssp.h"

namespace demo {

enum class PaletteId { Standard, MainMenu, Cars, Tracks, Options, IntroLogo, IntroRoad };

struct ScreenPalette {
    formats::Palette colours{};
    std::vector<int> art;  // the entries pictures may be drawn with
};

const ScreenPalette& screenPalette(PaletteId id);

// Fixed entries.
inline constexpr int kAnimationColour = 100;
inline constexpr int kNeedleColour = 167;
inline constexpr int kTextColour = 200;  // shades 1, 2, 3 of the font: 200, 201, 202
inline constexpr int kCursorOutline = 251;
inline constexpr int kCursorGrey = 254;
inline constexpr int kWhite = 255;
// The grey ramp: entry kGreyFirst + k - 1 is 255 * k / kGreyCount.
inline constexpr int kGreyFirst = 1;
inline constexpr int kGreyCount = 26;
// The navy ramp right after it.
inline constexpr int kNavyFirst = kGreyFirst + kGreyCount;
inline constexpr int kNavyCount = 14;
// Where the ramps common to every palette end: pictures shown on every screen (the
// help background) use only these and the fixed entries.
std::vector<int> commonArt();

// The options screen draws its illustrations at 75 % over a plate of one colour, the
// navy entry kPlateStep: they use only the navy ramp and a few light colours, and
// the options palette holds each light colour mixed 3 : 1 with the plate, so that
// the blend colour search finds every mix.
inline constexpr int kPlateStep = 5;
inline constexpr int kPlateIndex = kNavyFirst + kPlateStep - 1;
std::vector<int> illustrationArt();

}  // namespace demo
