/*
 * Checks which text is drawn for a number, screen mode and text style, and that nothing is drawn
 * where the file does not reach. Each test sets up a GraphicsMachine, loads a font made for the
 * purpose and compares frame pixels. Expected pictures come from drawText itself, given the text
 * directly, so the tests cover the choice and reading of a text and not the shape of letters.
 */
#include "texts/defined_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "formats/text_record.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/test_graphics_machine.h"

using graphics_testing::GraphicsMachine;

namespace {

// The codes depend on the number, so a text from the wrong record shows: text 0 starts with code
// 1, text 1 with code 4. Codes past 255 wrap round.
std::string longText(int n) {
    std::string s;
    for (int k = 0; k < 80; ++k) s.push_back(char(uint8_t(n * 3 + k + 1)));
    return s;
}
// Starts at code 100 for text 0, so the short text cannot pass for the start of the long one.
std::string shortText(int n) {
    std::string s;
    for (int k = 0; k < 40; ++k) s.push_back(char(uint8_t(n * 5 + k + 100)));
    return s;
}

// Records 0..count-1; the last one holds only its long text when `lastLongOnly`.
std::vector<uint8_t> textTable(int count, bool lastLongOnly) {
    std::vector<uint8_t> file;
    for (int n = 0; n < count; ++n) {
        auto record = formats::buildTextRecord(longText(n), shortText(n));
        // Two records with the last cut come to 120 + 80 = 200 bytes.
        size_t size = n == count - 1 && lastLongOnly ? formats::kLongTextSize : record.size();
        file.insert(file.end(), record.begin(), record.begin() + long(size));
    }
    return file;
}

std::vector<uint8_t> wholeFrame() {
    std::vector<uint8_t> pixels;
    for (int row = 0; row < frameHeight(); ++row)
        pixels.insert(pixels.end(), frameRow(row), frameRow(row) + frameWidth());
    return pixels;
}

// What drawText makes of `text` on a clear frame.
std::vector<uint8_t> drawnAlone(const std::string& text) {
    // Clearing before keeps older pixels out of the expected picture; clearing after gives the
    // text under test an empty frame. Position, colour base and delay have to match those the
    // tests pass.
    clearFrame();
    drawText(text, 30, 100, 1, 0);
    std::vector<uint8_t> pixels = wholeFrame();
    clearFrame();
    return pixels;
}

}  // namespace

TEST(DefinedText, VariantAndRecordByModeAndStyle) {
    enum class Shown { Nothing, Long, Short };
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalTextStyle;
        int records;
        bool lastLongOnly;
        uint16_t n;
        Shown shown;
    };
    // An offset cut to 16 bits would turn 72,000 into 6,464, which lies inside record 53, and the
    // text 600 cases would draw other codes.
    const Case cases[] = {
        {"640 x 400, text 0", kVesaMode, false, 1, false, 0, Shown::Long},
        {"readable 320 x 200, text 0", kVgaMode, false, 1, false, 0, Shown::Short},
        {"half size 320 x 200, text 0", kVgaMode, true, 1, false, 0, Shown::Long},
        // 200 bytes: text 0 and the long text of text 1.
        {"200 bytes, 640 x 400, text 1", kVesaMode, false, 2, true, 1, Shown::Long},
        {"200 bytes, half size, text 1", kVgaMode, true, 2, true, 1, Shown::Long},
        {"200 bytes, readable, text 1", kVgaMode, false, 2, true, 1, Shown::Nothing},
        {"200 bytes, 640 x 400, text 2", kVesaMode, false, 2, true, 2, Shown::Nothing},
        // Text 600 starts at byte 72,000, beyond 16 bits.
        {"text 600, 640 x 400", kVesaMode, false, 601, false, 600, Shown::Long},
        {"text 600, readable", kVgaMode, false, 601, false, 600, Shown::Short},
        {"beyond the end", kVesaMode, false, 601, false, 601, Shown::Nothing},
        {"number 65535", kVesaMode, false, 601, false, 65535, Shown::Nothing},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        settings.normalTextStyle = c.normalTextStyle;
        // Each cell is filled with its own number, so the pixels tell which codes were drawn.
        g.writeFont([](int cell, int, int) { return uint8_t(cell % 256); });
        ASSERT_TRUE(loadFont());
        // Written in capitals while the program opens "texty.def", so the cases also need the name
        // to be found whatever its case.
        g.write("TEXTY.DEF", textTable(c.records, c.lastLongOnly));

        // Stays all zero for Shown::Nothing. It has to be ready before showDefinedText, because
        // drawnAlone clears the frame.
        std::vector<uint8_t> expected = std::vector<uint8_t>(size_t(frameWidth() * frameHeight()), 0);
        if (c.shown == Shown::Long) expected = drawnAlone(longText(c.n));
        if (c.shown == Shown::Short) expected = drawnAlone(shortText(c.n));
        showDefinedText(c.n, 30, 100, 1, 0);
        EXPECT_TRUE(wholeFrame() == expected) << c.name;
    }
}

TEST(DefinedText, MissingFileDrawsNothing) {
    GraphicsMachine g(kVesaMode);
    // No glyph is blank here, so any letter drawn by mistake leaves pixels other than 0.
    g.writeFont([](int, int, int) { return uint8_t(1); });
    ASSERT_TRUE(loadFont());
    showDefinedText(0, 30, 100, 1, 0);
    for (uint8_t pixel : wholeFrame()) ASSERT_EQ(pixel, 0);
}

TEST(DefinedText, PaddingIsDrawnWithTheGlyphOfCodeZero) {
    GraphicsMachine g(kVesaMode);
    // Code 0 gets a pixel value of its own, which tells padding from letters.
    g.writeFont([](int cell, int, int) { return uint8_t(cell == 0 ? 7 : 1); });
    ASSERT_TRUE(loadFont());
    auto record = formats::buildTextRecord("AB", "C");
    g.write("texty.def", std::vector<uint8_t>(record.begin(), record.end()));
    showDefinedText(0, 0, 0, 1, 0);
    EXPECT_EQ(GraphicsMachine::frame(0, 0), 1);
    EXPECT_EQ(GraphicsMachine::frame(9, 0), 1);
    // The first pixel checked after "AB"; the next check, at x = 630, shows that the padding goes
    // on almost to the right edge of the 640 pixels.
    EXPECT_EQ(GraphicsMachine::frame(18, 0), 7);
    EXPECT_EQ(GraphicsMachine::frame(630, 11), 7);
}

// One DefinedTexts serves all the draws of a case, so this also checks the place of each text
// within the bytes read, counted from the first text of the range.
TEST(DefinedText, ARangeReadAtOnceDrawsEachTextTheFileHolds) {
    struct Case {
        const char* name;
        VideoMode mode;
        uint16_t first, last;
    };
    // Records 0..4, the last holding only its long text (560 bytes).
    const Case cases[] = {
        {"640 x 400, the file ends in the range", kVesaMode, 2, 7},
        {"readable 320 x 200, the file ends in the range", kVgaMode, 2, 7},
        {"640 x 400, the range inside the file", kVesaMode, 1, 3},
        {"640 x 400, the range past the end", kVesaMode, 6, 9},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        g.writeFont([](int cell, int, int) { return uint8_t(cell % 256); });
        ASSERT_TRUE(loadFont());
        const std::vector<uint8_t> file = textTable(5, true);
        g.write("TEXTY.DEF", file);
        const DefinedTexts texts(c.first, c.last);
        // Asked under the same mode and style as the constructor, so both work with the same
        // variant.
        const formats::TextVariant variant = definedTextVariant();
        // Every text of the range, and one on each side of it.
        for (int n = c.first - 1; n <= c.last + 1; ++n) {
            // The smallest first is 1, so n starts at 0 or above and the casts to uint16_t do not
            // wrap.
            std::vector<uint8_t> expected(size_t(frameWidth() * frameHeight()), 0);
            // With 560 bytes, text 4 is there in the long variant (480 + 80) but not in the short
            // one, which needs 600.
            const bool inFile = formats::textRequiredSize(uint16_t(n), variant) <= file.size();
            // Being in the file is not enough: for the range 1 to 3, texts 0 and 4 are in the file
            // and must still draw nothing.
            if (n >= c.first && n <= c.last && inFile)
                expected = drawnAlone(variant == formats::TextVariant::Long ? longText(n) : shortText(n));
            texts.show(uint16_t(n), 30, 100, 1, 0);
            EXPECT_TRUE(wholeFrame() == expected) << c.name << ", text " << n;
            // The next text may expect an empty frame, and then drawnAlone is not called to clear
            // it.
            clearFrame();
        }
    }
}
