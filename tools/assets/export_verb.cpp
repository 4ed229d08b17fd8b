// export: OBR pictures to 8-bit indexed PNG with the whole palette in its order.
#include <cstdio>

#include "formats/obr.h"
#include "tools/assets/command_line.h"
#include "tools/assets/files.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/picture_palette.h"
#include "tools/assets/png_image.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace fs = std::filesystem;

// A const at namespace scope is private to its source file by default; `extern` on the definition
// lets the verb table refer to it. The text begins right after the opening parenthesis, so the
// help starts without an empty line.
extern const std::string_view kExportHelp = R"(Usage: korvanda-assets export [OPTION]... OBR|FOLDER...

Writes each OBR picture as an 8-bit indexed PNG: the pixels are the OBR's palette
indices unchanged, and the PNG's palette is all 256 colours of the palette, in their
order. A folder stands for its *.obr pictures. Importing the PNG again gives the same
OBR bytes.

Options:
  -o FILE|FOLDER     the PNG for one picture, or the folder for several (made when
                     missing); without it, NAME.png beside each NAME.obr
  --palette FILE     the palette for every picture: SSP, GIMP .gpl, JASC-PAL .pal,
                     PAL text, .act, or a PNG (an indexed picture's palette, or a
                     swatch of 16 x 16 cells)
  --transparent N    index N is marked fully transparent in the PNG (tRNS)
  --verbose          a line for each picture: the PNG and the palette it got

The palette where none is named is the one the front end shows the picture with,
looked for beside the picture and in the folder above it (the content folder with
the palettes, GRAFIKA and the video scripts), any letter case:
  1. NAME.ssp beside NAME.obr;
  2. a menu picture in GRAFIKA: its screen's palette, hlmenu.ssp (main menu, help),
     auta.ssp (cars), trasy.ssp (tracks) or setup.ssp (options, idle speed);
  3. a picture a video script (*.ssv) loads: the palette the script loaded last
     before it;
  4. standard.ssp (the font, the cursor and the rest).
A picture for which none is found is refused.

A palette entry is 8 bits a component, and the PNG keeps those 8 bits; the screen
shows each component shifted right by 2 (the VGA DAC's 6 bits), so entries that
differ only in the low two bits look alike in the front end. A palette of fewer than
256 colours leaves the others black. Bytes after an OBR's last row (which the front
end never reads) go into a private chunk of the PNG, "koRt", up to 1 MiB, so that
import gives them back; paint programs drop it when they save.

Exit codes: 0 all written, 1 a picture refused (the others written), 2 the command
line not understood, 3 a PNG could not be written.
)";

namespace {

// A name has to be spelled the same here and in the lookups in runExport, since an option missing
// from this list is rejected before any lookup.
constexpr OptionSpec kOptions[] = {{"-o", true}, {"--palette", true}, {"--transparent", true}, {"--verbose"}};

}  // namespace

// Settles everything that concerns the whole run first: arguments, the named palette and the
// output names. A failure there ends the run before any picture is read. After that each picture
// stands alone: a failure is recorded in the report and the loop goes on, so the exit code
// reflects the worst result.
int runExport(std::span<const std::string> args) {
    std::optional<Batch> batch = parseBatch("export", args, kOptions, ".obr", "no OBR picture named");
    if (!batch) return kExitUsage;
    const ParsedArguments* parsed = &batch->parsed;
    const std::vector<std::string>& inputs = batch->inputs;
    // -1 stands for an absent option, because 0 is a valid palette index.
    std::optional<int> transparent = numberOption("export", *parsed, "--transparent", 0, 255, -1);
    if (!transparent) return kExitUsage;
    Report report;
    bool failed = false;
    // Having no named palette is not an error in itself, so failure is told through the separate
    // flag and not by an empty result.
    const std::optional<PaletteFile> named = namedPalette(*parsed, report, failed);
    if (failed) return report.exitCode();
    // The plan holds one output per input in the same order, which is why the loop can use one
    // index for both.
    std::optional<OutputPlan> plan = planOutputs("export", inputs, parsed->value("-o"), ".png", report);
    if (!plan) return planFailure(report);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string why;
        std::optional<std::vector<uint8_t>> bytes = readInput(inputs[i], why);
        if (!bytes) {
            report.refuse(inputs[i], why);
            continue;
        }
        std::optional<formats::ObrImage> image = formats::decodeObr(*bytes);
        if (!image) {
            // Decoding gives only success or failure, so the file's size picks the message: less
            // than a header, or a header whose rows are cut short.
            report.refuse(inputs[i], bytes->size() < formats::kObrHeaderSize
                                         ? "not an OBR picture: shorter than its 4-byte header"
                                         : "damaged OBR: the file ends before the last row its header states");
            continue;
        }
        std::optional<PictureColours> colours = pictureColours(inputs[i], named, report);
        // pictureColours received the report, so no refusal line is added here.
        if (!colours) continue;
        // The span points into `bytes` without copying, so `bytes` must outlive the encoding
        // below. If fileSize() is 44 and the file holds 50 bytes, the trailer is the last 6; a
        // file that ends with its last row gives an empty one.
        const std::span<const uint8_t> trailer = std::span<const uint8_t>(*bytes).subspan(image->header.fileSize());
        // This is only a note: the picture is still exported and the exit code does not change.
        if (trailer.size() > kMaxObrTrailer)
            std::fprintf(stderr, "korvanda-assets: %s: note: %zu bytes after the last row are not kept\n",
                         inputs[i].c_str(), trailer.size());
        const std::vector<uint8_t> png = encodeIndexedPng(image->header.width(), image->header.height(), image->pixels,
                                                          colours->palette.colours, *transparent, 256, trailer);
        // An empty result is the encoder's sign of failure. It counts as a failed output, not a
        // refused input, so the run ends with 3 instead of 1.
        if (png.empty()) {
            report.writeFailed(plan->outputs[i], "the PNG could not be made");
            continue;
        }
        if (!writeOutput(plan->outputs[i], png, why)) {
            report.writeFailed(plan->outputs[i], why);
            continue;
        }
        // Printed only after the write succeeded, so each line stands for a finished PNG. With no
        // file in `colours`, the --palette value is shown, which relies on the option having been
        // given in that case. The temporary strings behind the c_str() pointers live until printf
        // returns.
        if (parsed->has("--verbose"))
            std::printf("%s -> %s (palette %s: %s)\n", inputs[i].c_str(), plan->outputs[i].c_str(),
                        (colours->file.empty() ? *parsed->value("--palette") : colours->file.string()).c_str(),
                        colours->rule.c_str());
    }
    return report.exitCode();
}

}  // namespace assets
