// The palette the front end shows an OBR picture with, found from the picture's place
// in the content folder (the picture's own folder, or the one above it, which holds
// the SSP palettes, GRAFIKA and the video scripts):
//   1. NAME.ssp beside the picture NAME.obr;
//   2. for a menu picture in GRAFIKA, the palette of its screen: hlmenu.ssp (main menu,
//      help), auta.ssp (cars), trasy.ssp (tracks), setup.ssp (options, idle speed);
//   3. for a picture a video script (*.ssv) loads, the palette the script loaded last
//      before it;
//   4. standard.ssp (the font, the cursor, anything else).
// Names match without regard to letter case, as on DOS.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace assets {

struct PaletteChoice {
    std::filesystem::path file;
    std::string rule;  // which of the rules chose it, for the verbose line
};

std::optional<PaletteChoice> frontEndPalette(const std::filesystem::path& picture);

// The file `name` in `folder`, exact or of another letter case; nullopt when none.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace assets
