// palette: one palette file to another format.
#include "tools/assets/command_line.h"
#include "tools/assets/files.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace fs = std::filesystem;

// A const at namespace scope is visible only in its own source file by default; extern gives this
// definition outside linkage. On the last rule in the text: 63, the brightest value of a 6-bit
// palette, shown as 63 >> 2 = 15, is about a quarter of full scale.
extern const std::string_view kPaletteHelp = R"(Usage: korvanda-assets palette [OPTION]... IN OUT

Writes the palette IN as OUT, in the format OUT's extension names:
  .ssp   SSP, the front end's: 3 bytes a colour, red, green, blue, no header
  .gpl   GIMP palette
  .pal   JASC-PAL (paint programs read it, and so does pal2ssp)
  .act   Photoshop colour table: 768 bytes, and a 4-byte trailer (the colour count
         and the transparent index) when there are fewer than 256 colours or
         --transparent is given
  .png   a swatch of 16 x 16 pixels, pixel n of colour n, as an indexed PNG whose
         palette is the colours in order
IN is any of these, told by its header or its extension: a .pal without the
JASC-PAL header is PAL text (lines "R G B", as pal2ssp reads them), and an indexed
PNG gives its own palette, so a picture's palette becomes an SSP; a truecolour PNG
is read as a swatch of 16 x 16 cells, the colour at each cell's centre.

The colours keep their order and count: a palette of 16 colours gives an SSP of 48
bytes, which the front end loads into entries 0..15, leaving the others as they
were.

The 6-bit DAC rule: every one of these formats holds 8 bits a component, as SSP
does, so a palette survives any round trip through them byte for byte. The screen
shows each component shifted right by 2 (the VGA DAC's 6 bits): 0..3 look alike,
as do 252..255, and a palette written for a 6-bit DAC (values 0..63) looks about
four times too dark.

Options:
  --transparent N   the transparent index of an .act trailer or a swatch (tRNS)

Exit codes: 0 written, 1 IN refused, 2 the command line not understood, 3 OUT could
not be written.
)";

namespace {

constexpr OptionSpec kOptions[] = {{"--transparent", true}};

}  // namespace

// Settles the command line, down to the format OUT names, before IN is opened, so a usage error
// costs no file access. From the Report on, failures are collected there and the exit code is
// taken from it.
int runPalette(std::span<const std::string> args) {
    std::optional<ParsedArguments> parsed = parseArguments("palette", args, kOptions);
    if (!parsed) return kExitUsage;
    // The -1 lies outside 0..255 and stands for no index asked for, which keeps it apart from
    // index 0, a valid choice.
    std::optional<int> transparent = numberOption("palette", *parsed, "--transparent", 0, 255, -1);
    if (!transparent) return kExitUsage;
    if (parsed->operands.size() != 2) return usageError("palette", "IN and OUT expected");
    const fs::path in = parsed->operands[0], out = parsed->operands[1];
    std::optional<PaletteFormat> format = paletteFormatForName(out);
    if (!format) return usageError("palette", "OUT names no format by its extension (.ssp .gpl .pal .act .png)");
    Report report;
    PaletteRead read = readPaletteFile(in);
    if (!read.palette) {
        report.refuse(in, read.error);
        return report.exitCode();
    }
    if (*transparent >= 0) {
        // This has to wait until IN is read, since the limit is its own colour count: with 16
        // colours, 15 passes and 16 is refused. The return comes before OUT is written.
        if (*transparent >= read.palette->count) {
            report.refuse(in, "has no colour " + std::to_string(*transparent) + " to make transparent");
            return report.exitCode();
        }
        // Replaces whatever transparent index the reader left in the palette; without the option
        // that one goes to the encoder unchanged.
        read.palette->transparent = *transparent;
    }
    std::string why;
    // The encoder also gets IN's name without folder and extension, so "x/auta.ssp" passes "auta".
    if (!writeOutput(out, encodePalette(*read.palette, *format, in.stem().string()), why)) report.writeFailed(out, why);
    return report.exitCode();
}

}  // namespace assets
