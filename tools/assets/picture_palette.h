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

#include "tools/assets/command_line.h"
#include "tools/assets/palette_formats.h"

namespace assets {

struct PaletteChoice {
    std::filesystem::path file;
    std::string rule;  // which of the rules chose it, for the verbose line
};

std::optional<PaletteChoice> frontEndPalette(const std::filesystem::path& picture);

// The palette --palette names, read; `failed` (and a refusal in `report`) when it
// cannot be, nullopt without the option.
std::optional<PaletteFile> namedPalette(const ParsedArguments& parsed, Report& report, bool& failed);

// The colours a picture is shown with: `named` when given, else the front end's
// palette of the picture, read; nullopt after a refusal of the picture in `report`.
struct PictureColours {
    PaletteFile palette;
    std::filesystem::path file;  // empty for `named`
    std::string rule;
};
std::optional<PictureColours> pictureColours(const std::filesystem::path& picture,
                                             const std::optional<PaletteFile>& named, Report& report);

// The file `name` in `folder`, exact or of another letter case; nullopt when none.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace assets
