// Palettes through every format and back to the SSP they came from, the readers'
// refusals, and the format told by header and name.
#include "tools/assets/palette_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/assets/png_image.h"

namespace assets {
namespace {

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Every component value occurs, the low two bits included.
std::vector<uint8_t> everyValueSsp() {
    std::vector<uint8_t> ssp(768);
    // 7 is odd, so i * 7 runs through all 256 byte values in each stretch of 256 bytes. Adding i /
    // 256 shifts the stretches against each other: bytes 0, 256 and 512 are 0, 1 and 2.
    for (int i = 0; i < 768; ++i) ssp[i] = uint8_t(i * 7 + i / 256);
    return ssp;
}

std::vector<std::vector<uint8_t>> sspsToTry() {
    // The second palette has two colours, so formats with a fixed table size must carry the count
    // as well.
    std::vector<std::vector<uint8_t>> ssps = {everyValueSsp(), {1, 2, 3, 4, 5, 6}};
    if (const char* build = std::getenv("KORVANDA_BUILD_DIR"))
        for (const char* name : {"standard.ssp", "hlmenu.ssp", "auta.ssp", "trasy.ssp", "setup.ssp"}) {
            // The demo palettes join in only when the variable is set. A file that cannot be
            // opened gives an empty vector, which decodeSsp refuses, so a missing file fails the
            // test rather than being skipped.
            std::ifstream in(std::string(build) + "/demo/" + name, std::ios::binary);
            ssps.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return ssps;
}

TEST(PaletteFormats, EveryFormatGivesBackTheSspItCameFrom) {
    for (const std::vector<uint8_t>& ssp : sspsToTry()) {
        ASSERT_EQ(ssp.size() % 3, 0u);
        PaletteRead original = decodeSsp(ssp);
        ASSERT_TRUE(original.palette) << original.error;
        for (PaletteFormat format : {PaletteFormat::Gpl, PaletteFormat::Jasc, PaletteFormat::PalText,
                                     PaletteFormat::Act, PaletteFormat::Png, PaletteFormat::Ssp}) {
            const std::vector<uint8_t> written = encodePalette(*original.palette, format, "demo");
            PaletteRead back = decodePalette(written, format);
            ASSERT_TRUE(back.palette) << paletteFormatName(format) << ": " << back.error;
            // Comparing the SSP bytes checks colours and count together: if a format lost the
            // count of the two-colour palette, 768 bytes would come back instead of 6.
            EXPECT_EQ(encodePalette(*back.palette, PaletteFormat::Ssp), ssp) << paletteFormatName(format);
        }
    }
}

TEST(PaletteFormats, WrittenAsPaintProgramsWriteThem) {
    PaletteFile p;
    p.count = 2;
    p.colours[0] = {255, 128, 0};
    p.colours[1] = {1, 2, 3};
    EXPECT_EQ(text(encodePalette(p, PaletteFormat::Jasc)), "JASC-PAL\r\n0100\r\n2\r\n255 128 0\r\n1 2 3\r\n");
    EXPECT_EQ(text(encodePalette(p, PaletteFormat::Gpl, "menu")),
              "GIMP Palette\nName: menu\nColumns: 16\n#\n255 128   0\tIndex 0\n  1   2   3\tIndex 1\n");
    const std::vector<uint8_t> act = encodePalette(p, PaletteFormat::Act);
    ASSERT_EQ(act.size(), 772u);  // fewer than 256 colours: the trailer counts them
    // The trailer is big-endian: 0, 2 is the count and 0xFFFF says that no index is transparent.
    EXPECT_EQ(std::vector<uint8_t>(act.end() - 4, act.end()), (std::vector<uint8_t>{0, 2, 0xFF, 0xFF}));
    p.count = 256;
    // A full palette without a transparent index needs no trailer.
    EXPECT_EQ(encodePalette(p, PaletteFormat::Act).size(), 768u);
    p.transparent = 7;
    // The index alone brings the trailer back, and its low byte is the last byte of the file.
    EXPECT_EQ(encodePalette(p, PaletteFormat::Act).back(), 7);
    PngRead swatch = decodePng(encodePalette(p, PaletteFormat::Png));
    ASSERT_TRUE(swatch.picture);
    EXPECT_EQ(swatch.picture->width, 16u);
    // Pixel 17 is the second pixel of the second row, and it must point at colour 17 for the
    // swatch to show the palette in order.
    EXPECT_EQ(swatch.picture->indices[17], 17);
    EXPECT_EQ(swatch.picture->palette[0], p.colours[0]);
}

TEST(PaletteFormats, ReadsWhatOtherProgramsWrite) {
    // Mixes what the reader has to put up with: CR LF ends, both header lines, a comment, a blank
    // line, padded numbers, a colour name with a space in it, and tabs between numbers.
    const std::string gpl =
        "GIMP Palette\r\nName: x\r\nColumns: 4\r\n# comment\r\n\r\n  0 10 20  sky blue\r\n"
        "255\t255\t255\r\n";
    PaletteRead read = decodeGpl(gpl);
    ASSERT_TRUE(read.palette) << read.error;
    EXPECT_EQ(read.palette->count, 2);
    EXPECT_EQ(read.palette->colours[0], (formats::PaletteEntry{0, 10, 20}));
    // Bare line feeds are accepted, and the blank line at the end must not count as a second
    // colour.
    read = decodeJasc("JASC-PAL\n0100\n1\n9 8 7\n\n");
    ASSERT_TRUE(read.palette) << read.error;
    EXPECT_EQ(read.palette->colours[0], (formats::PaletteEntry{9, 8, 7}));
    // The closing 0x1A must not be taken for a third colour line.
    read = decodePalText("1 2 3\r\n4 5 6\r\n\x1A");
    ASSERT_TRUE(read.palette) << read.error;
    EXPECT_EQ(read.palette->count, 2);
    std::vector<uint8_t> act(772, 9);
    // Sets the count to 16 and the transparent index to 3. The other bytes are all 9, so entry 16
    // comes out black only if the decoder clears what lies past the count.
    act[768] = 0, act[769] = 16, act[770] = 0, act[771] = 3;
    read = decodeAct(act);
    ASSERT_TRUE(read.palette) << read.error;
    EXPECT_EQ(read.palette->count, 16);
    EXPECT_EQ(read.palette->transparent, 3);
    EXPECT_EQ(read.palette->colours[16], (formats::PaletteEntry{}));
    // A truecolour swatch of 16 x 16 cells of 2 pixels: each cell's colour.
    std::vector<uint8_t> rgb(32 * 32 * 3);
    // The red part of each pixel is its cell's number: x = 3, y = 3 lies in column 1 of row 1 and
    // gets 1 * 16 + 1 = 17. A wrong cell size or order would therefore show up as a wrong index.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) rgb[(y * 32 + x) * 3] = uint8_t((y / 2) * 16 + x / 2);
    read = decodePngPalette(encodeRgbPng(32, 32, rgb));
    ASSERT_TRUE(read.palette) << read.error;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(read.palette->colours[i].red, i);
}

TEST(PaletteFormats, RefusalsSayWhere) {
    const struct {
        PaletteFormat format;
        std::string bytes;
        // A part of the expected message, looked for anywhere in it, so a case may check just the
        // line number or the whole reason. Cases with zero bytes give their length, as a plain
        // literal would end at the first one.
        const char* says;
    } cases[] = {
        {PaletteFormat::Gpl, "GIMP palette\n0 0 0\n", "line 1"},
        {PaletteFormat::Gpl, "GIMP Palette\n0 0 256\n", "line 2: 256 is not within 0..255"},
        {PaletteFormat::Gpl, "GIMP Palette\n0 0\n", "line 2: three numbers"},
        {PaletteFormat::Gpl, "GIMP Palette\n#\n", "no colours"},
        {PaletteFormat::Jasc, "JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n", "the header says 3 colours, the file holds 2"},
        {PaletteFormat::Jasc, "JASC-PAL\n0200\n1\n1 2 3\n", "line 2"},
        {PaletteFormat::Jasc, "JASC-PAL\n0100\n0\n", "line 3"},
        {PaletteFormat::Jasc, "JASC-PAL\n0100\n1\n1 2 3 4\n", "line 4: more than three numbers"},
        {PaletteFormat::PalText, "1 2 x\n", "line 1: \"x\" is not a number"},
        {PaletteFormat::PalText, std::string(20, '\n'), "no colours"},
        {PaletteFormat::Act, std::string(767, '\0'), "768 or 772 bytes"},
        {PaletteFormat::Act, std::string(768, '\0') + std::string("\x01\x01\0\0", 4), "colour count 257"},
        {PaletteFormat::Act, std::string(768, '\0') + std::string("\0\x10\0\x10", 4), "transparent index 16"},
        {PaletteFormat::Ssp, std::string(769, '\0'), "ends inside a colour"},
        {PaletteFormat::Ssp, std::string(771, '\0'), "more than 256"},
        {PaletteFormat::Ssp, "", "empty"},
    };
    for (const auto& c : cases) {
        // The format is given outright, so detection plays no part and a wrong header reaches the
        // decoder that has to refuse it.
        PaletteRead read = decodePalette(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), c.format);
        EXPECT_FALSE(read.palette) << c.bytes;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    }
    std::string many;
    // One line more than a palette holds, so the 257th line must be the one named.
    for (int i = 0; i < 257; ++i) many += "1 1 1\n";
    EXPECT_NE(decodePalText(many).error.find("line 257: more than 256 colours"), std::string::npos);
}

TEST(PaletteFormats, FormatByHeaderThenName) {
    const auto bytes = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::vector<uint8_t> png = encodeRgbPng(1, 1, std::vector<uint8_t>(3));
    EXPECT_EQ(detectPaletteFormat("x.txt", bytes("GIMP Palette\n")), PaletteFormat::Gpl);
    // The header wins over the extension.
    EXPECT_EQ(detectPaletteFormat("x.ssp", bytes("JASC-PAL\r\n")), PaletteFormat::Jasc);
    EXPECT_EQ(detectPaletteFormat("x.pal", bytes("0 0 0\r\n")), PaletteFormat::PalText);
    EXPECT_EQ(detectPaletteFormat("X.PAL", bytes("JASC-PAL\r\n")), PaletteFormat::Jasc);
    EXPECT_EQ(detectPaletteFormat("swatch", png), PaletteFormat::Png);
    EXPECT_EQ(detectPaletteFormat("x.ACT", std::vector<uint8_t>(768)), PaletteFormat::Act);
    // Without an extension the size decides, and 768 must give ACT although it is a multiple of 3
    // as well.
    EXPECT_EQ(detectPaletteFormat("x", std::vector<uint8_t>(768)), PaletteFormat::Act);
    EXPECT_EQ(detectPaletteFormat("x", std::vector<uint8_t>(30)), PaletteFormat::Ssp);
    // 31 is neither an ACT size nor a multiple of 3, so nothing is left to try.
    EXPECT_EQ(detectPaletteFormat("x", std::vector<uint8_t>(31)), std::nullopt);
    EXPECT_EQ(paletteFormatForName("menu.GPL"), PaletteFormat::Gpl);
    // The name alone gives JASC-PAL, the format for writing, whereas the headerless .pal bytes
    // above were detected as PAL text.
    EXPECT_EQ(paletteFormatForName("menu.pal"), PaletteFormat::Jasc);
    EXPECT_EQ(paletteFormatForName("menu.bmp"), std::nullopt);
}

}  // namespace
}  // namespace assets
