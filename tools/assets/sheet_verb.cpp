// sheet: many OBR pictures in one PNG, each with its palette and its name.
#include "formats/obr.h"
#include "tools/assets/command_line.h"
#include "tools/assets/files.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/picture_palette.h"
#include "tools/assets/png_image.h"
#include "tools/assets/sheet.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace fs = std::filesystem;

extern const std::string_view kSheetHelp = R"(Usage: korvanda-assets sheet -o SHEET.png [OPTION]... FOLDER|OBR...

Draws every OBR picture named (a folder stands for its *.obr pictures, in name
order) into one truecolour PNG, at full size, each in the colours of its palette and
with its file name under it in capitals, in rows up to --width pixels wide. Each
picture takes the palette export would give it (korvanda-assets export --help: NAME.ssp,
its menu screen's, its video script's, standard.ssp), or the one --palette names.
A picture that cannot be read or has no palette is refused and left out.

Options:
  -o FILE          the sheet (required)
  --palette FILE   one palette for every picture (any format palette reads)
  --width N        the width rows break at, 64..16384 pixels (default 1280; a wider
                   picture has a row of its own)

Exit codes: 0 written with every picture, 1 a picture refused (the sheet written
without it), 2 the command line not understood, 3 the sheet could not be written.
)";

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}, {"--palette", true}, {"--width", true}};
// 268,435,456 pixels, which is 805,306,368 bytes at three a pixel. Only the pictures' own pixels
// are counted against it, not margins or labels.
constexpr uint64_t kMaxSheetPixels = uint64_t(1) << 28;

}  // namespace

// Works in two steps: every input is read and checked, and those that can be drawn are collected;
// then the sheet is laid out and written once. Mistakes in the command line return before any
// picture is read. A refused picture is noted in the report and the loop goes on, so one bad file
// does not cost the others their place.
int runSheet(std::span<const std::string> args) {
    std::optional<Batch> batch = parseBatch("sheet", args, kOptions, ".obr", "no folder or OBR picture named");
    if (!batch) return kExitUsage;
    // Points into batch, which has to outlive it.
    const ParsedArguments* parsed = &batch->parsed;
    std::optional<int> width = numberOption("sheet", *parsed, "--width", 64, 16384, 1280);
    if (!width) return kExitUsage;
    std::optional<std::string> output = parsed->value("-o");
    if (!output || output->empty()) return usageError("sheet", "-o names the sheet to write");
    Report report;
    bool failed = false;
    // An empty result alone is no failure, as --palette may be absent; failed tells the two cases
    // apart.
    const std::optional<PaletteFile> named = namedPalette(*parsed, report, failed);
    if (failed) return report.exitCode();
    std::vector<SheetPicture> pictures;
    uint64_t pixels = 0;
    for (const std::string& input : batch->inputs) {
        std::string why;
        std::optional<std::vector<uint8_t>> bytes = readInput(input, why);
        std::optional<formats::ObrImage> image;
        if (bytes) image = formats::decodeObr(*bytes);
        if (!image) {
            // bytes tells which step went wrong: unread input gives the reader's reason, and input
            // that was read but not decoded gets the fixed one.
            report.refuse(input, bytes ? "not a whole OBR picture" : why);
            continue;
        }
        // Summed in 64 bits and tested before the picture is kept, so the pictures that reach
        // drawSheet hold at most kMaxSheetPixels between them.
        pixels += image->header.pixelCount();
        if (pixels > kMaxSheetPixels) {
            report.refuse(input, "the sheet would be too large with it");
            continue;
        }
        std::optional<PictureColours> colours = pictureColours(input, named, report);
        // pictureColours was given the report, so nothing is added to it here.
        if (!colours) continue;
        // The image is moved, not copied, so image must not be used below this line.
        SheetPicture p{fs::path(input).filename().string(), std::move(*image), colours->palette.colours};
        pictures.push_back(std::move(p));
    }
    // Also reached when every picture was refused; drawSheet then gives a small blank sheet.
    const Sheet sheet = drawSheet(pictures, uint32_t(*width));
    std::string why;
    if (!writeOutput(*output, encodeRgbPng(sheet.width, sheet.height, sheet.rgb), why))
        report.writeFailed(*output, why);
    // Asked for last, so that a failed write counts as well as the refusals before it.
    return report.exitCode();
}

}  // namespace assets
