/*
 * Finds the palette that belongs to a picture and reads it, unless the caller already has one from
 * --palette. pictureColours asks frontEndPalette for a path, which tries the rules on absolute
 * paths and stops at the first that yields an existing file. File lookups go through findNoCase,
 * one path component at a time for the names in scripts. A rule that finds nothing passes quietly
 * to the next; refusals reach the Report only when no rule is left or a palette can't be read.
 */
#include "tools/assets/picture_palette.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "formats/ssv.h"
#include "tools/assets/files.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

struct ScreenPalette {
    std::string_view palette;
    // Names are lower case without extension, because they are compared with a lowered stem. Slots
    // a screen doesn't fill stay empty views, which the search skips so that a path without a file
    // name can't match them.
    std::string_view pictures[24];
};

// The pictures of each menu screen, as the menus draw them.
constexpr ScreenPalette kScreenPalettes[] = {
    {"hlmenu.ssp", {"korvmenu", "lista", "logo", "start", "auta", "trasy", "volby", "konec", "helpback"}},
    {"auta.ssp", {"autaback", "alista", "cars", "jineauto", "showcast", "navrat"}},
    {"trasy.ssp", {"trasybck", "tlista", "trate", "jinatrat", "inform", "zpet"}},
    {"setup.ssp",
     {"nastavb", "nlista", "setup",  "volnobeh", "zvuky",    "hudba",   "spojit",   "oktlac",  "motor",    "sound",
      "music",   "comm",   "offpol", "behmene",  "behmenes", "behvice", "behvices", "serizok", "serizoks", "volnomot"}},
};

// The folder test looks at the picture's own parent, while the palette is looked up in `content`.
// GRAFIKA/Logo.OBR gives the stem "logo" and so hlmenu.ssp. If that file is missing the result is
// nullopt, and the later rules get their turn.
std::optional<PaletteChoice> screenPalette(const fs::path& picture, const fs::path& content) {
    if (lowerCase(picture.parent_path().filename().string()) != "grafika") return std::nullopt;
    const std::string stem = lowerCase(picture.stem().string());
    for (const ScreenPalette& screen : kScreenPalettes)
        for (std::string_view name : screen.pictures)
            if (!name.empty() && name == stem)
                if (auto file = findNoCase(content, screen.palette))
                    return PaletteChoice{*file, "the palette of its menu screen"};
    return std::nullopt;
}

// A DOS name of a script ("INTRO\\x.ssp") as a host path under `base`.
std::optional<fs::path> resolveDosName(fs::path base, std::string_view name) {
    size_t start = 0;
    // The test is <= so that a name ending in a separator gets one last, empty part and then
    // stops. "INTRO\x.ssp" gives INTRO from 0 to 5, then x.ssp from 6 to 11, and start = 12 ends
    // the loop. Empty parts are skipped, so a leading slash stays under `base`.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            std::optional<fs::path> found = findNoCase(base, part);
            if (!found) return std::nullopt;
            base = *found;
        }
        start = end + 1;
    }
    return base;
}

// Replays the load commands of each script in order and answers at the first load of this picture
// that has a palette before it. A load before any palette is passed over, but a later load of the
// same picture still counts.
std::optional<PaletteChoice> scriptPalette(const fs::path& picture, const fs::path& content) {
    std::error_code ec;
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(content, ec))
        if (entry.is_regular_file(ec) && lowerCase(entry.path().extension().string()) == ".ssv")
            scripts.push_back(entry.path());
    // Directory order is unspecified; sorting makes the same script win each time when several
    // show the picture.
    std::sort(scripts.begin(), scripts.end());
    // Both sides of the later comparison are made canonical, so different spellings of one path
    // compare equal.
    const fs::path wanted = fs::weakly_canonical(picture, ec);
    for (const fs::path& script : scripts) {
        std::ifstream in(script, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // A file above 16 MiB (1 << 24 bytes) is not parsed as a script.
        if (bytes.size() > (1u << 24)) continue;
        const formats::VideoScript parsed = formats::parseVideoScript(bytes);
        std::optional<fs::path> folder = resolveDosName(content, parsed.directory);
        if (!folder) continue;
        std::string palette;
        for (const formats::ScriptCommand& c : parsed.commands) {
            // Only the name is kept here; it is looked up once the picture matches, so a missing
            // palette that this picture doesn't use does no harm.
            if (c.kind == formats::ScriptCommandKind::LoadPalette) palette = c.fileName;
            if (c.kind != formats::ScriptCommandKind::LoadPicture || palette.empty()) continue;
            std::optional<fs::path> shown = resolveDosName(*folder, c.fileName);
            if (!shown || fs::weakly_canonical(*shown, ec) != wanted) continue;
            if (std::optional<fs::path> file = resolveDosName(*folder, palette))
                return PaletteChoice{*file, "the palette " + script.filename().string() + " shows it with"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> findNoCase(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    // The exact name goes first, so it wins where a folder holds two names differing only in case.
    if (fs::exists(exact, ec)) return exact;
    const std::string wanted = lowerCase(name);
    // With the error code, a folder that can't be opened gives an empty loop and so nullopt, not
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (lowerCase(entry.path().filename().string()) == wanted) return folder / entry.path().filename();
    return std::nullopt;
}

namespace {

std::optional<PaletteChoice> frontEndPaletteOf(const fs::path& named) {
    std::error_code ec;
    // A bare "logo.obr" has an empty parent path; made absolute, it has the two folders the rules
    // search.
    const fs::path picture = fs::absolute(named, ec);
    const fs::path folder = picture.parent_path();
    if (auto same = findNoCase(folder, picture.stem().string() + ".ssp"))
        return PaletteChoice{*same, "the palette of its name"};
    // The content folder holds the palettes, GRAFIKA and the scripts' folders.
    const fs::path contents[] = {folder, folder.parent_path()};
    for (const fs::path& content : contents) {
        if (auto screen = screenPalette(picture, content)) return screen;
        if (auto script = scriptPalette(picture, content)) return script;
    }
    // A loop of its own, after both folders had their screen and script rules: a standard.ssp
    // beside the picture must not hide a better match one folder up.
    for (const fs::path& content : contents)
        if (auto standard = findNoCase(content, "standard.ssp"))
            return PaletteChoice{*standard, "the front end's standard palette"};
    return std::nullopt;
}

}  // namespace

std::optional<PaletteChoice> frontEndPalette(const fs::path& picture) {
    std::optional<PaletteChoice> choice = frontEndPaletteOf(picture);
    std::error_code ec;
    // Named as the picture was: relative to the current folder when it was.
    if (choice && picture.is_relative()) choice->file = fs::proximate(choice->file, ec);
    return choice;
}

// Callers must look at `failed` before they pass the result on: pictureColours takes nullopt as
// leave to search, so a refused --palette would be quietly replaced by another palette.
std::optional<PaletteFile> namedPalette(const ParsedArguments& parsed, Report& report, bool& failed) {
    failed = false;
    std::optional<std::string> file = parsed.value("--palette");
    if (!file) return std::nullopt;
    PaletteRead read = readPaletteFile(*file);
    if (!read.palette) {
        report.refuse(*file, read.error);
        failed = true;
    }
    return read.palette;
}

std::optional<PictureColours> pictureColours(const fs::path& picture, const std::optional<PaletteFile>& named,
                                             Report& report) {
    if (named) return PictureColours{*named, {}, "--palette"};
    std::optional<PaletteChoice> choice = frontEndPalette(picture);
    if (!choice) {
        report.refuse(picture,
                      "no palette found (NAME.ssp, a menu or script palette, standard.ssp); "
                      "name one with --palette");
        return std::nullopt;
    }
    // The rules only checked that the file exists. If it can't be read the picture is refused; the
    // search does not go on to the next rule.
    PaletteRead read = readPaletteFile(choice->file);
    if (!read.palette) {
        report.refuse(picture, "its palette " + choice->file.string() + ": " + read.error);
        return std::nullopt;
    }
    return PictureColours{*read.palette, choice->file, choice->rule};
}

}  // namespace assets
