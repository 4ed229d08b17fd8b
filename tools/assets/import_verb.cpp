// import: PNG pictures to OBR; indexed ones keep their indices, others are mapped to
// a target palette.
#include <cstdio>

#include "formats/obr.h"
#include "tools/assets/colour_mapping.h"
#include "tools/assets/command_line.h"
#include "tools/assets/files.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/picture_palette.h"
#include "tools/assets/png_image.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace fs = std::filesystem;

// Turns the PNG pictures named on the command line into OBR files, one input at a time. runImport
// checks the options, loads the target palette and plans the output paths before a picture is
// read, then hands each input to importOne, which reads, decodes, maps, encodes and writes it. An
// indexed picture passes its pixel values through unless --remap is given; the others go through
// mapToPalette. A picture that fails is entered in the shared Report and the loop goes on, so the
// exit code comes from that report.
extern const std::string_view kImportHelp = R"(Usage: korvanda-assets import [OPTION]... PNG|FOLDER...

Writes each PNG picture as an OBR picture. A folder stands for its *.png pictures.

An indexed PNG (1 to 8 bits) keeps its indices exactly: pixel value n is OBR index
n whatever its palette says, so a PNG from export, edited in a paint program that
keeps the palette, comes back as it was. Its palette can be written as an SSP too.

A truecolour or grey PNG (8 or 16 bits, with or without alpha) needs the palette it
is to be drawn with (--palette); each pixel takes the nearest colour of it, by the
sum of the squared differences of red, green and blue (a tie goes to the lower
index), or with --dither the colour that Floyd-Steinberg error diffusion picks. A
pixel whose alpha is below the threshold becomes the transparent index, which no
other pixel takes; a picture with such pixels needs --transparent.

Options:
  -o FILE|FOLDER         the OBR for one picture, or the folder for several (made
                         when missing); without it, NAME.obr beside each NAME.png
  --palette FILE         the target palette: SSP, GIMP .gpl, JASC-PAL .pal, PAL
                         text, .act, or a PNG (an indexed picture's palette, or a
                         swatch of 16 x 16 cells); only entries the file holds
                         are used
  --dither               error diffusion instead of the nearest colour
  --transparent N        the index of transparent pixels (0..255)
  --alpha-threshold N    alpha below N is transparent (0..256, default 128)
  --remap                map an indexed PNG by its colours too, like a truecolour one
  --write-ssp            also write an indexed PNG's palette as NAME.ssp beside the OBR

Refused, with one line each while the others are converted: a file that is no PNG
or is damaged, a picture wider or higher than OBR's 65536 pixels, a truecolour or
grey (also a 16-bit) picture without --palette, transparent pixels without
--transparent. An OBR wider than 642 pixels is written with a note: the front end
draws at most 642.

Exit codes: 0 all written, 1 a picture refused (the others written), 2 the command
line not understood, 3 an OBR could not be written.
)";

namespace {

// The flag true marks an option that takes a value; --dither, --remap and --write-ssp stand alone.
// An option read in runImport or importOne has to be listed here too, since parseBatch gets this
// table.
constexpr OptionSpec kOptions[] = {
    {"-o", true}, {"--palette", true}, {"--dither"}, {"--transparent", true}, {"--alpha-threshold", true},
    {"--remap"},  {"--write-ssp"}};

// Forms the start of a refusal, such as "an indexed picture of 4 bits" or, for a depth of 1, "of 1
// bit". The depth is that of the PNG itself.
std::string kindOf(const PngPicture& p) {
    return std::string(p.indexed ? "an indexed" : "a truecolour or grey") + " picture of " +
           std::to_string(p.sourceDepth) + (p.sourceDepth == 1 ? " bit" : " bits");
}

// An indexed picture as RGBA through its own palette and tRNS.
std::vector<uint8_t> coloursOf(const PngPicture& p) {
    std::vector<uint8_t> rgba(p.indices.size() * 4);
    for (size_t i = 0; i < p.indices.size(); ++i) {
        const uint8_t n = p.indices[i];
        // A pixel value may lie beyond the palette's end: with 10 entries, value 12 takes a
        // default entry instead of reading past the vector.
        const formats::PaletteEntry e = n < p.palette.size() ? p.palette[n] : formats::PaletteEntry{};
        rgba[i * 4] = e.red;
        rgba[i * 4 + 1] = e.green;
        rgba[i * 4 + 2] = e.blue;
        // The alpha list may be shorter than the palette; values beyond its end are opaque. With 3
        // alphas, pixel value 3 gets 255.
        rgba[i * 4 + 3] = n < p.paletteAlpha.size() ? p.paletteAlpha[n] : 255;
    }
    return rgba;
}

// Looks at the alpha bytes alone, at offsets 3, 7, 11 and so on, and stops at the first
// transparent one. It asks the same isTransparent with the same threshold that the mapping options
// carry.
bool anySeeThrough(const std::vector<uint8_t>& rgba, const MappingOptions& mapping) {
    for (size_t k = 3; k < rgba.size(); k += 4)
        if (isTransparent(rgba[k], mapping)) return true;
    return false;
}

// The picture's OBR indices, or why it is refused.
std::optional<std::vector<uint8_t>> obrIndices(PngPicture& p, bool remap, const std::optional<PaletteFile>& target,
                                               MappingOptions& mapping, std::string& why) {
    // The indices are moved out, so p.indices must not be read after this call; the size, palette
    // and trailer of the picture stay usable. No target palette is needed on this path, even when
    // one was given.
    if (p.indexed && !remap) return std::move(p.indices);
    if (!target) {
        why = kindOf(p) + " needs a target palette: --palette FILE";
        return std::nullopt;
    }
    // Both kinds of picture meet here as RGBA, four bytes a pixel. An indexed one gets here only
    // with --remap.
    std::vector<uint8_t> rgba = p.indexed ? coloursOf(p) : std::move(p.rgba);
    // A negative index means that --transparent was not given. The test comes before the mapping,
    // because a see-through pixel would have no index to go to.
    if (mapping.transparent < 0 && anySeeThrough(rgba, mapping)) {
        why = "has transparent pixels: name their index with --transparent N";
        return std::nullopt;
    }
    // The limit is the number of entries the palette file held, so unused slots of the colour
    // array are not picked.
    mapping.colours = target->count;
    return mapToPalette(rgba, p.width, p.height, target->colours, mapping);
}

// The palette must fit the fixed colour array of PaletteFile, as the copy does not check it. The
// count has 16 bits because a full palette of 256 entries would not fit in 8.
PaletteFile ownPalette(const PngPicture& p) {
    PaletteFile own;
    own.count = uint16_t(p.palette.size());
    std::copy(p.palette.begin(), p.palette.end(), own.colours.begin());
    return own;
}

// What the pictures of one run share. The references point to locals of runImport, which must
// outlive the job; mapping is the job's own copy, and obrIndices sets its colour count anew for
// each picture it maps.
struct ImportJob {
    const ParsedArguments& parsed;
    const std::optional<PaletteFile>& target;
    MappingOptions mapping;
    Report& report;
};

// Each early return leaves one entry in the report and writes nothing for this input, so the
// caller can simply go on with the next.
void importOne(ImportJob& job, const std::string& input, const fs::path& output) {
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = readInput(input, why);
    if (!bytes) {
        job.report.refuse(input, why);
        return;
    }
    PngRead png = decodePng(*bytes);
    if (!png.picture) {
        job.report.refuse(input, png.error);
        return;
    }
    PngPicture& p = *png.picture;
    formats::ObrImage image;
    // The header holds width and height less one, so that the largest size, 65536, fits 16 bits as
    // 65535.
    image.header = {uint16_t(p.width - 1), uint16_t(p.height - 1)};
    std::optional<std::vector<uint8_t>> pixels = obrIndices(p, job.parsed.has("--remap"), job.target, job.mapping, why);
    if (!pixels) {
        job.report.refuse(input, why);
        return;
    }
    image.pixels = std::move(*pixels);
    std::vector<uint8_t> obr = formats::encodeObr(image);
    // The trailer the PNG reader found goes back behind the encoded picture, byte for byte; it is
    // empty for a PNG that carries none.
    obr.insert(obr.end(), p.obrTrailer.begin(), p.obrTrailer.end());
    if (!writeOutput(output, obr, why)) {
        job.report.writeFailed(output, why);
        return;
    }
    // Only a note: the OBR is already written and the report is left alone, so the exit code does
    // not change.
    if (p.width > formats::kObrRowBufferSize)
        std::fprintf(stderr, "korvanda-assets: %s: note: %u pixels wide; the front end draws at most %u\n",
                     input.c_str(), p.width, formats::kObrRowBufferSize);
    // The palette written is the PNG's own, also with --remap, where the pixels follow the target
    // palette instead. It comes after the OBR, so a failure here leaves the OBR in place and is
    // reported under the SSP's name.
    if (job.parsed.has("--write-ssp") && p.indexed && !p.palette.empty()) {
        const fs::path ssp = fs::path(output).replace_extension(".ssp");
        if (!writeOutput(ssp, encodePalette(ownPalette(p), PaletteFormat::Ssp), why)) job.report.writeFailed(ssp, why);
    }
}

}  // namespace

int runImport(std::span<const std::string> args) {
    std::optional<Batch> batch = parseBatch("import", args, kOptions, ".png", "no PNG picture named");
    if (!batch) return kExitUsage;
    const ParsedArguments* parsed = &batch->parsed;
    const std::vector<std::string>& inputs = batch->inputs;
    // The default of -1 lies outside the range a user can give, and so marks the option as absent.
    std::optional<int> transparent = numberOption("import", *parsed, "--transparent", 0, 255, -1);
    // The threshold is looked at only when the first number was good, so one bad command line is
    // not complained about twice. The upper limit of 256 lies above the largest alpha, 255, and
    // makes every pixel transparent; 0 makes none so.
    std::optional<int> threshold = transparent ? numberOption("import", *parsed, "--alpha-threshold", 0, 256, 128)
                                               : std::nullopt;
    if (!transparent || !threshold) return kExitUsage;
    Report report;
    bool failed = false;
    // An absent palette and one that failed to load both leave target empty; failed tells them
    // apart. Absence is no error yet, as indexed pictures do without it.
    const std::optional<PaletteFile> target = namedPalette(*parsed, report, failed);
    if (failed) return report.exitCode();
    std::optional<OutputPlan> plan = planOutputs("import", inputs, parsed->value("-o"), ".obr", report);
    if (!plan) return planFailure(report);
    ImportJob job{*parsed, target, {}, report};
    job.mapping.dither = parsed->has("--dither");
    job.mapping.transparent = *transparent;
    job.mapping.alphaThreshold = *threshold;
    // The plan's outputs run parallel to the inputs, so both lists must keep their order and
    // length.
    for (size_t i = 0; i < inputs.size(); ++i) importOne(job, inputs[i], plan->outputs[i]);
    return report.exitCode();
}

}  // namespace assets
