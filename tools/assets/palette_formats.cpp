/*
 * Reads and writes colour palettes in six formats, with PaletteFile as the common form that the
 * decoders fill and encodePalette writes out. readPaletteFile loads the bytes, has the format
 * picked from header, name or size, and hands both to decodePalette, which calls the decoder for
 * that format. The three text decoders share readColourLines for the colours, while the ACT, SSP
 * and PNG decoders work on the bytes. Nothing is kept between calls: a decoder returns either a
 * palette or the reason it refused, so callers test `palette` before using it.
 */
#include "tools/assets/palette_formats.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "tools/assets/files.h"
#include "tools/assets/png_image.h"

namespace assets {

namespace {

// Lines of a text file, LF or CR LF ended, a UTF-8 byte order mark dropped.
std::vector<std::string_view> textLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The views point into `text`, so the caller's text has to outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // The last line may lack its line feed. When the text does end in one, the loop stops on
        // the empty rest, so "a\nb\n" gives two lines, not three.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The next whitespace-separated word of `s`, taken off it.
std::string_view nextWord(std::string_view& s) {
    // A line with no words left gives an empty word, which readColour reports as a missing number.
    s = trimmed(s);
    size_t end = 0;
    while (end < s.size() && !isSpace(s[end])) ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

std::optional<int> decimal(std::string_view word) {
    int n = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word has to be a number: from_chars stops early in "12a", which is refused. A
    // minus sign is accepted, so "-1" passes here and is turned down by the callers' range checks.
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return n;
}

PaletteRead lineError(size_t line, std::string_view why) {
    return {std::nullopt, "line " + std::to_string(line) + ": " + std::string(why)};
}

// "R G B" at the front of `line` into `entry`; the rest (a colour's name) is left in it.
bool readColour(std::string_view& line, formats::PaletteEntry& entry, std::string& why) {
    // Components are stored as they are read, so after a failure `entry` may hold part of a
    // colour; readColourLines then drops the whole palette.
    uint8_t* parts[3] = {&entry.red, &entry.green, &entry.blue};
    for (uint8_t* part : parts) {
        std::string_view word = nextWord(line);
        std::optional<int> n = decimal(word);
        if (!n) {
            why = word.empty() ? "three numbers expected (red green blue)"
                               : "\"" + std::string(word) + "\" is not a number";
            return false;
        }
        if (*n < 0 || *n > 255) {
            why = std::to_string(*n) + " is not within 0..255";
            return false;
        }
        *part = uint8_t(*n);
    }
    return true;
}

// Colour lines from `first` on; blank lines and (with `comments`) lines starting with
// '#' are passed over; with `exact`, nothing may follow the three numbers.
PaletteRead readColourLines(const std::vector<std::string_view>& lines, size_t first, bool comments, bool exact) {
    PaletteFile palette;
    // A PaletteFile starts out with a count of 256; here the count is also the index of the next
    // free entry, so it has to begin at zero.
    palette.count = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        std::string_view line = trimmed(lines[i]);
        if (line.empty() || (comments && line.front() == '#')) continue;
        // Tested before the colour is read, since index 256 would lie past the array. Lines passed
        // over above do not count, so blank ones may follow the 256th colour.
        if (palette.count == 256) return lineError(i + 1, "more than 256 colours");
        std::string why;
        // `lines` still holds the header, so i + 1 is the line's number in the file whatever
        // `first` is.
        if (!readColour(line, palette.colours[palette.count], why)) return lineError(i + 1, why);
        if (exact && !trimmed(line).empty()) return lineError(i + 1, "more than three numbers");
        ++palette.count;
    }
    if (palette.count == 0) return {std::nullopt, "no colours"};
    return {palette, {}};
}

std::string colourLine(const formats::PaletteEntry& e, const char* format) {
    char line[48];
    // The longest result, three 3-digit numbers with their blanks and CR LF, is 13 characters and
    // fits the buffer.
    std::snprintf(line, sizeof line, format, e.red, e.green, e.blue);
    return line;
}

}  // namespace

std::string_view paletteFormatName(PaletteFormat format) {
    switch (format) {
    case PaletteFormat::Ssp: return "SSP";
    case PaletteFormat::Gpl: return "GIMP palette";
    case PaletteFormat::Jasc: return "JASC-PAL";
    case PaletteFormat::PalText: return "PAL text";
    case PaletteFormat::Act: return "ACT";
    case PaletteFormat::Png: return "PNG";
    }
    return "";
}

std::optional<PaletteFormat> paletteFormatForName(const std::filesystem::path& name) {
    const std::string ext = lowerCase(name.extension().string());
    if (ext == ".ssp") return PaletteFormat::Ssp;
    if (ext == ".gpl") return PaletteFormat::Gpl;
    // The extension .pal is shared by two formats. PalText is never returned here;
    // detectPaletteFormat, which sees the bytes, tells it apart.
    if (ext == ".pal") return PaletteFormat::Jasc;
    if (ext == ".act") return PaletteFormat::Act;
    if (ext == ".png") return PaletteFormat::Png;
    return std::nullopt;
}

std::optional<PaletteFormat> detectPaletteFormat(const std::filesystem::path& name, std::span<const uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A byte order mark would hide the header from the two tests below.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.starts_with("GIMP Palette")) return PaletteFormat::Gpl;
    if (text.starts_with("JASC-PAL")) return PaletteFormat::Jasc;
    if (looksLikePng(bytes)) return PaletteFormat::Png;
    std::optional<PaletteFormat> byName = paletteFormatForName(name);
    if (byName == PaletteFormat::Jasc) return PaletteFormat::PalText;
    // A .png name without the PNG signature is not believed and goes on to the size tests.
    if (byName && byName != PaletteFormat::Png) return byName;
    // 768 is a multiple of 3 too, so ACT has to be tested before SSP. An SSP file of 256 colours
    // is recognised by its .ssp name above, and without that name it counts as ACT.
    if (bytes.size() == 768 || bytes.size() == 772) return PaletteFormat::Act;
    if (!bytes.empty() && bytes.size() % 3 == 0) return PaletteFormat::Ssp;
    return std::nullopt;
}

PaletteRead decodeGpl(std::string_view text) {
    std::vector<std::string_view> lines = textLines(text);
    if (lines.empty() || trimmed(lines[0]) != "GIMP Palette") return lineError(1, "\"GIMP Palette\" expected");
    size_t first = 1;
    // Header lines "Name: ..." and "Columns: n" come before the colours.
    while (first < lines.size() &&
           (trimmed(lines[first]).starts_with("Name:") || trimmed(lines[first]).starts_with("Columns:")))
        ++first;
    // Text after the three numbers is allowed, as a line may end in the colour's name; it is
    // dropped.
    return readColourLines(lines, first, true, false);
}

PaletteRead decodeJasc(std::string_view text) {
    std::vector<std::string_view> lines = textLines(text);
    if (lines.empty() || trimmed(lines[0]) != "JASC-PAL") return lineError(1, "\"JASC-PAL\" expected");
    if (lines.size() < 2 || trimmed(lines[1]) != "0100") return lineError(2, "\"0100\" expected");
    // The number of lines is tested first so that lines[2] is read only when it exists. A missing
    // line and a bad number end in the same error.
    std::optional<int> count = lines.size() < 3 ? std::nullopt : decimal(trimmed(lines[2]));
    if (!count || *count < 1 || *count > 256) return lineError(3, "a colour count of 1 to 256 expected");
    PaletteRead read = readColourLines(lines, 3, false, true);
    // readColourLines knows nothing of the header's count, so the two are compared here. Its own
    // errors are passed on as they are.
    if (read.palette && read.palette->count != *count)
        return {std::nullopt, "the header says " + std::to_string(*count) + " colours, the file holds " +
                                  std::to_string(read.palette->count)};
    return read;
}

PaletteRead decodePalText(std::string_view text) {
    if (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);  // a DOS end of file
    return readColourLines(textLines(text), 0, false, true);
}

PaletteRead decodeAct(std::span<const uint8_t> bytes) {
    if (bytes.size() != 768 && bytes.size() != 772)
        return {std::nullopt, "an ACT palette is 768 or 772 bytes long, not " + std::to_string(bytes.size())};
    PaletteFile palette;
    for (int i = 0; i < 256; ++i) palette.colours[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    if (bytes.size() == 772) {
        // With trailer bytes 0, 16, 0, 3 the count is 16 and index 3 is transparent. An index of
        // 0xFFFF means none and leaves `transparent` at -1.
        const int count = bytes[768] << 8 | bytes[769];
        const int transparent = bytes[770] << 8 | bytes[771];
        if (count < 1 || count > 256)
            return {std::nullopt, "the colour count " + std::to_string(count) + " is not 1..256"};
        palette.count = uint16_t(count);
        if (transparent != 0xFFFF) {
            if (transparent >= count)
                return {std::nullopt, "the transparent index " + std::to_string(transparent) + " is not a colour"};
            palette.transparent = transparent;
        }
        // All 256 triples were copied above, so those past the count are cleared to keep unused
        // entries black.
        for (int i = count; i < 256; ++i) palette.colours[i] = {};
    }
    return {palette, {}};
}

PaletteRead decodeSsp(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {std::nullopt, "an empty SSP palette"};
    // 769 bytes fail here, while 771 bytes are 257 whole colours and fail the next test.
    if (bytes.size() % 3 != 0) return {std::nullopt, "an SSP palette ends inside a colour"};
    if (bytes.size() > 768)
        return {std::nullopt, "more than 256 colours (the front end would load the rest over the first ones)"};
    formats::SspLoad load = formats::loadSspRecords(formats::Palette{}, bytes);
    PaletteFile palette;
    palette.colours = load.palette;
    palette.count = load.entriesSet;
    return {palette, {}};
}

PaletteRead decodePngPalette(std::span<const uint8_t> bytes) {
    PngRead png = decodePng(bytes, uint64_t(1) << 24);
    if (!png.picture) return {std::nullopt, png.error};
    const PngPicture& p = *png.picture;
    PaletteFile palette;
    if (p.indexed) {
        if (p.palette.empty()) return {std::nullopt, "an indexed PNG without a palette"};
        palette.count = uint16_t(p.palette.size());
        std::copy(p.palette.begin(), p.palette.end(), palette.colours.begin());
        // One fully transparent entry, as a swatch with a transparent index has it.
        const auto clear = std::find(p.paletteAlpha.begin(), p.paletteAlpha.end(), 0);
        // Exactly one alpha of 0 with all others at 255 is required: 255, 0, 255 gives index 1,
        // but 0, 128, 255 gives none, because a single index cannot express partial transparency.
        if (clear != p.paletteAlpha.end() &&
            std::count(p.paletteAlpha.begin(), p.paletteAlpha.end(), 255) == std::ptrdiff_t(p.paletteAlpha.size()) - 1)
            palette.transparent = int(clear - p.paletteAlpha.begin());
        return {palette, {}};
    }
    // Zero needs its own test because 0 % 16 is 0, and an empty picture would leave no pixel to
    // read.
    if (p.width % 16 != 0 || p.height % 16 != 0 || p.width == 0 || p.height == 0)
        return {std::nullopt, "a truecolour PNG is a palette only as a swatch of 16 x 16 cells, not " +
                                  std::to_string(p.width) + " x " + std::to_string(p.height)};
    const uint32_t cellW = p.width / 16, cellH = p.height / 16;
    for (uint32_t i = 0; i < 256; ++i) {
        // Each cell is sampled near its middle, away from its edges. In a 32 x 32 picture the
        // cells are 2 pixels wide, so colour 17, in column 1 of row 1, is read at x = 3, y = 3.
        // The alpha byte is ignored.
        const uint32_t x = (i % 16) * cellW + cellW / 2, y = (i / 16) * cellH + cellH / 2;
        const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
        palette.colours[i] = {px[0], px[1], px[2]};
    }
    return {palette, {}};
}

PaletteRead decodePalette(std::span<const uint8_t> bytes, PaletteFormat format) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (format) {
    case PaletteFormat::Ssp: return decodeSsp(bytes);
    case PaletteFormat::Gpl: return decodeGpl(text);
    case PaletteFormat::Jasc: return decodeJasc(text);
    case PaletteFormat::PalText: return decodePalText(text);
    case PaletteFormat::Act: return decodeAct(bytes);
    case PaletteFormat::Png: return decodePngPalette(bytes);
    }
    // Reached only with a value outside the enumeration.
    return {std::nullopt, "unknown format"};
}

PaletteRead readPaletteFile(const std::filesystem::path& path) {
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = readInput(path, why);
    if (!bytes) return {std::nullopt, why};
    std::optional<PaletteFormat> format = detectPaletteFormat(path, *bytes);
    if (!format) return {std::nullopt, "not a palette of a known format (SSP, GPL, JASC-PAL, PAL text, ACT, PNG)"};
    return decodePalette(*bytes, *format);
}

std::vector<uint8_t> encodePalette(const PaletteFile& palette, PaletteFormat format, std::string_view name) {
    std::string text;
    std::vector<uint8_t> bytes;
    // Keeps the loops below inside the 256 entries. A count of 0 is written as one colour, since
    // the decoders refuse a palette without any.
    const int count = std::clamp<int>(palette.count, 1, 256);
    switch (format) {
    case PaletteFormat::Ssp:
        for (int i = 0; i < count; ++i)
            bytes.insert(bytes.end(), {palette.colours[i].red, palette.colours[i].green, palette.colours[i].blue});
        return bytes;
    case PaletteFormat::Act:
        for (int i = 0; i < 256; ++i) {
            const formats::PaletteEntry e = i < count ? palette.colours[i] : formats::PaletteEntry{};
            bytes.insert(bytes.end(), {e.red, e.green, e.blue});
        }
        // The table is 768 bytes whatever the count, so a shorter palette needs the trailer to be
        // read back at its length.
        if (count < 256 || palette.transparent >= 0) {
            const int t = palette.transparent >= 0 ? palette.transparent : 0xFFFF;
            bytes.insert(bytes.end(), {uint8_t(count >> 8), uint8_t(count), uint8_t(t >> 8), uint8_t(t)});
        }
        return bytes;
    // The text formats fill `text` and break to the shared return at the end, while the byte
    // formats return inside their case.
    case PaletteFormat::Gpl:
        text = "GIMP Palette\nName: " + std::string(name) + "\nColumns: 16\n#\n";
        for (int i = 0; i < count; ++i)
            text += colourLine(palette.colours[i], "%3u %3u %3u\t") + "Index " + std::to_string(i) + "\n";
        break;
    case PaletteFormat::Jasc:
        text = "JASC-PAL\r\n0100\r\n" + std::to_string(count) + "\r\n";
        for (int i = 0; i < count; ++i) text += colourLine(palette.colours[i], "%u %u %u\r\n");
        break;
    case PaletteFormat::PalText:
        for (int i = 0; i < count; ++i) text += colourLine(palette.colours[i], "%u %u %u\r\n");
        break;
    case PaletteFormat::Png: {
        // A swatch of 16 x 16 pixels, pixel i of colour i, the palette in order (pixels
        // past a shorter palette of colour 0).
        std::vector<uint8_t> indices(256);
        for (int i = 0; i < count; ++i) indices[i] = uint8_t(i);
        formats::Palette colours{};
        std::copy_n(palette.colours.begin(), count, colours.begin());
        // `count` goes along so that a shorter palette can be read back at its length;
        // decodePngPalette takes the count from the PNG's palette, not from the pixels.
        return encodeIndexedPng(16, 16, indices, colours, palette.transparent, count);
    }
    }
    return {text.begin(), text.end()};
}

}  // namespace assets
