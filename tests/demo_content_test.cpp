// The demo folder the build makes: every file the front end reads is there under its
// own name and in a valid format, and the front end runs on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "formats/cmf.h"
#include "formats/obr.h"
#include "formats/ssp.h"
#include "formats/ssv.h"
#include "formats/text_record.h"
#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

using e2e::demoFolder;

namespace {

// A file that is missing or cannot be opened comes back as an empty vector with no failure of its
// own, so a test has to check the size before it indexes the bytes.
std::vector<uint8_t> readDemo(const std::string& relative) {
    std::ifstream in(demoFolder() + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A folder of that name does not count, and a missing path gives false instead of an exception.
bool demoHas(const std::string& relative) { return fs::is_regular_file(demoFolder() + "/" + relative); }

// One row of the layout table. A width of 0 switches off the check of the height as well, so both
// are given or neither. The transparent value is a palette index compared with the decoded pixels.
struct Picture {
    const char* name;
    int width, height;  // 0: any size up to the row buffer
    int transparent;    // -1: none used
};

// Every picture the menus draw, with the size the layout gives it and the colour that
// its screen leaves out.
const Picture kPictures[] = {
    {"GRAFIKA/korvmenu.obr", 640, 400, -1},
    {"GRAFIKA/lista.obr", 0, 0, 252},
    {"GRAFIKA/logo.obr", 0, 0, 201},
    {"GRAFIKA/autaback.obr", 640, 400, -1},
    {"GRAFIKA/alista.obr", 0, 0, 0},
    {"GRAFIKA/cars.obr", 0, 0, 0},
    {"GRAFIKA/trasybck.obr", 640, 400, -1},
    {"GRAFIKA/tlista.obr", 0, 0, 0},
    {"GRAFIKA/trate.obr", 0, 0, 0},
    {"GRAFIKA/nastavb.obr", 640, 400, -1},
    {"GRAFIKA/nlista.obr", 0, 0, 253},
    {"GRAFIKA/setup.obr", 0, 0, 250},
    {"GRAFIKA/start.obr", 0, 0, 252},
    {"GRAFIKA/auta.obr", 0, 0, 252},
    {"GRAFIKA/trasy.obr", 0, 0, 252},
    {"GRAFIKA/volby.obr", 0, 0, 252},
    {"GRAFIKA/konec.obr", 0, 0, 252},
    {"GRAFIKA/jineauto.obr", 0, 0, 0},
    {"GRAFIKA/showcast.obr", 0, 0, 0},
    {"GRAFIKA/navrat.obr", 0, 0, 0},
    {"GRAFIKA/jinatrat.obr", 0, 0, 0},
    {"GRAFIKA/inform.obr", 0, 0, 0},
    {"GRAFIKA/zpet.obr", 0, 0, 0},
    {"GRAFIKA/volnobeh.obr", 0, 0, 253},
    {"GRAFIKA/zvuky.obr", 0, 0, 253},
    {"GRAFIKA/hudba.obr", 0, 0, 253},
    {"GRAFIKA/spojit.obr", 0, 0, 253},
    {"GRAFIKA/oktlac.obr", 0, 0, 253},
    {"GRAFIKA/motor.obr", 0, 0, 253},
    {"GRAFIKA/sound.obr", 0, 0, 253},
    {"GRAFIKA/music.obr", 0, 0, 253},
    {"GRAFIKA/comm.obr", 0, 0, 253},
    {"GRAFIKA/offpol.obr", 0, 0, 0},
    {"GRAFIKA/helpback.obr", 640, 400, 87},
    {"GRAFIKA/behmene.obr", 33, 33, 200},
    {"GRAFIKA/behmenes.obr", 33, 33, 200},
    {"GRAFIKA/behvice.obr", 33, 33, 200},
    {"GRAFIKA/behvices.obr", 33, 33, 200},
    {"GRAFIKA/serizok.obr", 73, 33, 200},
    {"GRAFIKA/serizoks.obr", 73, 33, 200},
    {"GRAFIKA/volnomot.obr", 0, 0, 200},
    {"GRAFIKA/fontsvga.obr", 640, 48, -1},
    {"kurzor.obr", 16, 16, 0},
};

// The first entry is also the reference: the colours shared by the palettes are compared with
// those of standard.ssp.
const char* const kPalettes[] = {"standard.ssp", "hlmenu.ssp", "auta.ssp", "trasy.ssp", "setup.ssp"};
const char* const kSounds[] = {"ZVUKY/vyber.wav",  "ZVUKY/potvrd.wav",  "ZVUKY/seridit.wav",  "ZVUKY/noselect.wav",
                               "ZVUKY/nocars.wav", "ZVUKY/notrack.wav", "ZVUKY/volnobeh.wav", "ZVUKY/nastav.wav"};

// The result is empty when the bytes do not decode, so the tests assert it before they look at the
// header or the pixels.
std::optional<formats::ObrImage> picture(const std::string& name) { return formats::decodeObr(readDemo(name)); }

// A WAV file as the sound slots read it: the samples from byte 46, the last byte unplayed.
void expectWav(const std::string& name, size_t maxSamples) {
    // The offsets below fit one header layout only: 12 bytes of RIFF and WAVE, 8 of chunk head, 18
    // of format data, which puts "data" at 38, its size at 42 and the first sample at 46. An
    // ASSERT that fails here leaves this helper, and the calling test goes on with its next file.
    auto w = readDemo(name);
    // At least 49 bytes, so that the fixed offsets can be read and the range of played samples
    // further down is not empty.
    ASSERT_GT(w.size(), 48u) << name;
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF") << name;
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ") << name;
    EXPECT_EQ(std::string(w.begin() + 38, w.begin() + 42), "data") << name;
    EXPECT_EQ(fixtures::le(w, 22, 2), 1u) << name << ": mono";
    EXPECT_EQ(fixtures::le(w, 24, 2), 10989u) << name << ": the card's rate";
    EXPECT_EQ(w[34], 8) << name << ": 8-bit samples";
    uint32_t dataSize = fixtures::le(w, 42, 4);
    // The data chunk has to reach exactly to the end of the file: neither a cut-off file nor a
    // further chunk behind the samples passes.
    EXPECT_EQ(dataSize + 46, w.size()) << name;
    // 46 bytes of header and the one unplayed byte at the end are taken off: a file of 24623 bytes
    // plays 24576 samples.
    size_t played = w.size() - 47;
    EXPECT_LE(played, maxSamples) << name;
    // Samples of 8 bits are unsigned, with silence in the middle of 0 to 255. The distance between
    // the lowest and the highest therefore measures loudness, and a silent file gives 0.
    auto [lo, hi] = std::minmax_element(w.begin() + 46, w.end() - 1);
    EXPECT_GT(*hi - *lo, 100) << name << ": audible";
}

// Decodes a music file in the order its parts depend on each other: the signature, then the
// header, which the instrument and event decoders both need. Each step is asserted because the
// next one uses its result.
void expectCmf(const std::string& name) {
    auto f = readDemo(name);
    ASSERT_TRUE(formats::hasCmfSignature(f)) << name;
    auto header = formats::decodeCmfHeader(f);
    ASSERT_TRUE(header) << name;
    EXPECT_GT(header->ticksPerSecond, 0) << name;
    auto instruments = formats::decodeCmfInstruments(f, *header);
    ASSERT_TRUE(instruments) << name;
    EXPECT_GE(instruments->size(), 4u) << name;
    auto events = formats::decodeCmfEvents(f, *header);
    ASSERT_TRUE(events) << name;
    int notes = 0;
    std::set<int> programs;
    for (const auto& e : *events) {
        // The high half of the status byte is the MIDI message, the low half the channel. A
        // note-on with velocity 0 means note-off and is not counted: 93 3C 40 adds a note, 93 3C
        // 00 does not. The third byte is read only once the message is known to be a note-on.
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) ++notes;
        // A program change carries the instrument number in its second byte. The set keeps each
        // number once, whatever the channel.
        if ((e.bytes[0] & 0xF0) == 0xC0) programs.insert(e.bytes[1]);
    }
    EXPECT_GT(notes, 50) << name;
    // Programs count from 0, so a file with 4 instruments may select 0 to 3.
    for (int p : programs) EXPECT_LT(p, int(instruments->size())) << name << ": every program has an instrument";
    // FF 2F 00 is the MIDI end-of-track event, and it has to be the last one.
    EXPECT_EQ(events->back().bytes, (std::vector<uint8_t>{0xFF, 0x2F, 0x00})) << name;
}

}  // namespace

// Checks the raw header against the length of the file first, then the sizes the layout fixes, and
// last the limits of pictures that are placed by the mouse or the needle.
TEST(DemoContent, EveryPictureIsAnObrOfItsLayoutSize) {
    for (const Picture& p : kPictures) {
        auto bytes = readDemo(p.name);
        ASSERT_GE(bytes.size(), 4u) << p.name;
        auto header = formats::decodeObrHeader(bytes);
        ASSERT_TRUE(header) << p.name;
        // The size computed from the header must equal the file's length, which catches both a
        // truncated picture and stray bytes after it.
        EXPECT_EQ(bytes.size(), header->fileSize()) << p.name;
        EXPECT_TRUE(formats::fitsObrRowBuffer(*header)) << p.name;
        if (p.width) {
            EXPECT_EQ(int(header->width()), p.width) << p.name;
            EXPECT_EQ(int(header->height()), p.height) << p.name;
        }
    }
    // Items fit the mouse's hit boxes: 60 lines apart, from x 10 to 149.
    for (const char* item : {"start", "auta", "trasy", "volby", "konec", "jineauto", "showcast", "navrat", "jinatrat",
                             "inform", "zpet", "volnobeh", "zvuky", "hudba", "spojit", "oktlac"}) {
        auto img = picture(std::string("GRAFIKA/") + item + ".obr");
        ASSERT_TRUE(img) << item;
        EXPECT_LE(img->header.width(), 142u) << item;
        EXPECT_LE(img->header.height(), 60u) << item;
    }
    // The scale of the idle speed spans the needle's way, x 370 - 128 to 370 + 127.
    auto scale = picture("GRAFIKA/volnomot.obr");
    ASSERT_TRUE(scale);
    // The division drops the remainder: a maxX of 256 or 257 gives 128 and passes, 255 gives 127
    // and fails.
    EXPECT_GE(scale->header.maxX / 2, 128);
}

TEST(DemoContent, PicturesLeaveOutTheColourTheirScreenMakesTransparent) {
    for (const Picture& p : kPictures) {
        // Backgrounds and the font are marked -1 and have no colour to look for.
        if (p.transparent < 0) continue;
        auto img = picture(p.name);
        ASSERT_TRUE(img) << p.name;
        // The corner of every framed picture is left out (rounded corners, the arrow's tail).
        uint8_t corner = img->pixels[img->pixels.size() - 1];
        // Only the check of the last pixel is waived for the cursor; the two counts below still
        // apply to it.
        if (std::string(p.name) != "kurzor.obr") {
            EXPECT_EQ(corner, p.transparent) << p.name;
        }
        // Both kinds of pixel must occur. Without the transparent colour the picture would cover
        // its whole rectangle, and with nothing else it would be invisible.
        EXPECT_TRUE(std::count(img->pixels.begin(), img->pixels.end(), p.transparent) > 0) << p.name;
        EXPECT_TRUE(
            std::count_if(img->pixels.begin(), img->pixels.end(), [&](uint8_t v) { return v != p.transparent; }) > 0)
            << p.name;
    }
}

TEST(DemoContent, PalettesHoldTheColoursTheCodeDrawsWith) {
    for (const char* name : kPalettes) {
        auto bytes = readDemo(name);
        ASSERT_EQ(bytes.size(), formats::kSspFileSize) << name;
        auto pal = formats::loadSspRecords({}, bytes).palette;
        // A brightness weighted for the eye. The weights add up to 100, so white gives 25500: the
        // limit of 20000 asks for about 78 percent of white, that of 5000 for about 20.
        auto grey = [&](int i) { return 30 * pal[i].red + 59 * pal[i].green + 11 * pal[i].blue; };
        EXPECT_EQ(pal[0], (formats::PaletteEntry{0, 0, 0})) << name;
        // Hint text 200 on: bright, and its edge shades step down; the line shadows darker.
        EXPECT_GT(grey(200), 20000) << name;
        EXPECT_GT(grey(200), grey(201)) << name;
        EXPECT_GT(grey(201), grey(202)) << name;
        EXPECT_GT(grey(200), grey(195)) << name;
        EXPECT_GT(grey(195), grey(185)) << name;
        // The corner animation 100 shows on dark skies and differs from its highlight.
        EXPECT_GT(grey(100), 5000) << name;
        EXPECT_LT(grey(100), grey(200)) << name;
        // The needle is red; the cursor's colours are the same everywhere.
        EXPECT_GT(pal[167].red, 200) << name;
        EXPECT_LT(pal[167].green, 80) << name;
        EXPECT_EQ(pal[255], (formats::PaletteEntry{255, 255, 255})) << name;
    }
    // The lengths were asserted in the loop above, so the raw bytes can be indexed here.
    auto first = readDemo(kPalettes[0]);
    for (const char* name : kPalettes)
        for (int i : {200, 201, 202, 251, 254, 255}) {
            // An entry takes three bytes in the file, so entry 200 is compared at offsets 600 to
            // 602.
            auto other = readDemo(name);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(other[i * 3 + c], first[i * 3 + c]) << name << " entry " << i;
        }
}

TEST(DemoContent, FontHasTheShadedGlyphsOfCodePage852) {
    auto font = picture("GRAFIKA/fontsvga.obr");
    ASSERT_TRUE(font);
    // Counts the pixels of one glyph that are not 0. The sheet is 640 wide and holds 80 glyphs of
    // 8 x 12 in a row: code 252 lies in row 3, column 12, so its pixels start at x 96, y 36.
    auto cell = [&](int c) {
        int shades = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t p = font->pixels[size_t((c / 80) * 12 + y) * 640 + (c % 80) * 8 + x];
                EXPECT_LE(p, 3) << "code " << c;
                shades += p != 0;
            }
        return shades;
    };
    EXPECT_EQ(cell(0), 0) << "the padding of texts draws nothing";
    EXPECT_EQ(cell(' '), 0);
    for (int c : {int('A'), int('z'), int('0'), 0xAC /* Č */, 0xD8 /* ě */, 0xFC /* ř */, 0xA7 /* ž */, 0x85 /* ů */,
                  0xDB /* █ */})
        EXPECT_GT(cell(c), 6) << "code " << c;
    std::set<uint8_t> shades(font->pixels.begin(), font->pixels.end());
    // Equality of the sets asks for both directions: no pixel value beyond 3, and each of the four
    // used somewhere in the sheet.
    EXPECT_EQ(shades, (std::set<uint8_t>{0, 1, 2, 3}));
}

TEST(DemoContent, TextTableHoldsEveryTextTheMenusShowAndEachFitsItsLine) {
    auto file = readDemo("texty.def");
    // A remainder would mean a cut record at the end. The count of 36 that follows covers number
    // 35, the highest one read below.
    ASSERT_EQ(file.size() % formats::kTextRecordSize, 0u);
    ASSERT_GE(formats::textCount(uint32_t(file.size())), 36u);
    // A range of text numbers drawn from the same x, with the last pixel column they may touch.
    struct Line {
        int first, last, x, right;
    };
    // Numbers 14 to 18 are in none of the ranges and stay unchecked. Worked limits for text 0: the
    // long form starts at 200 and may have 49 characters (200 + 9 * 48 + 7 = 639), the short one
    // starts at 100 and may have 24 (100 + 9 * 23 + 7 = 314).
    for (Line l : {Line{0, 13, 200, 639}, Line{19, 19, 240, 409}, Line{20, 35, 10, 639}})
        for (int n = l.first; n <= l.last; ++n)
            for (auto v : {formats::TextVariant::Long, formats::TextVariant::Short}) {
                auto text = formats::readTextRecord(file, uint16_t(n), v);
                ASSERT_TRUE(text) << n;
                // For a record of zeros alone the search returns npos, and adding 1 wraps it to 0,
                // which the next check reports as an empty text.
                size_t used = text->find_last_not_of('\0') + 1;
                EXPECT_GT(used, 0u) << "text " << n;
                // Character i starts at x + 9 i (in 320 x 200: x / 2 + 9 i) and is 8 wide.
                int x = v == formats::TextVariant::Long ? l.x : l.x / 2;
                int right = v == formats::TextVariant::Long ? l.right : 319;
                EXPECT_LE(x + 9 * int(used - 1) + 7, right) << "text " << n;
                // This also means that no text of the table may contain a real question mark.
                EXPECT_EQ(text->find('?'), std::string::npos) << "text " << n << ": a character lost";
            }
}

// 24576 is three quarters of 32768. The limit applies to the played samples, not to the length of
// the file.
TEST(DemoContent, EffectsAreShortWavFilesOfTheCardsFormat) {
    // Everything of a sound is heard when it fits three quarters of the ring.
    for (const char* name : kSounds) expectWav(name, 24576);
}

TEST(DemoContent, MusicIsCmfWithInstrumentsForEveryProgram) {
    expectCmf("hlmenu.cmf");
    expectCmf("INTRO/intro.cmf");
}

// Follows the script as parsed: the file names are looked up in the directory the script itself
// names, and sounds and pictures are decoded too, so a file that exists but is broken fails as
// well.
TEST(DemoContent, IntroScriptUsesEveryCommandAndItsFilesExist) {
    auto bytes = readDemo("intro.ssv");
    ASSERT_FALSE(bytes.empty());
    auto script = formats::parseVideoScript(bytes);
    EXPECT_EQ(script.directory, "INTRO");
    std::set<formats::ScriptCommandKind> kinds;
    for (const auto& c : script.commands) {
        kinds.insert(c.kind);
        // Commands that take no file have an empty name.
        if (!c.fileName.empty()) {
            EXPECT_TRUE(demoHas(script.directory + "/" + c.fileName)) << c.fileName;
        }
        if (c.kind == formats::ScriptCommandKind::LoadSound) expectWav(script.directory + "/" + c.fileName, 24576);
        if (c.kind == formats::ScriptCommandKind::LoadPicture) {
            EXPECT_TRUE(picture(script.directory + "/" + c.fileName)) << c.fileName;
        }
    }
    // Must hold for the count below to mean anything: with Skipped in the set, eight real commands
    // would also make nine.
    EXPECT_EQ(kinds.count(formats::ScriptCommandKind::Skipped), 0u);
    EXPECT_EQ(kinds.size(), 9u) << "every command of the script format";
    EXPECT_TRUE(demoHas("INTRO/intro.cmf")) << "the music is named like the script";
}

// The three F10 keys leave the screenshots 0 to 2. Waits between the keys give each screen time to
// appear, so a longer intro or a slower menu change needs longer waits here.
TEST(DemoContent, FrontEndShowsTheIntroAndTheMenusOfTheDemo) {
    e2e::Folder f;
    fs::copy(demoFolder(), f.path(), fs::copy_options::recursive);
    // The intro runs out, then a screenshot of the main menu, the help and the options.
    auto r = e2e::run(f, "frontend", {},
                      "wait 200\nkey F10\nwait 5\nkey F1\nwait 20\nkey F10\nwait 5\nkey Space\nwait 10\n"
                      "key Up\nwait 5\nkey Up\nwait 5\nkey Enter\nwait 20\nkey F10\nwait 5\nkey Esc\nwait 20\nkey "
                      "Esc\nwait 20\n");
    // Exit code 0 shows that the Esc keys ended the program; a script that runs out first ends it
    // with 3.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* shot : {"ss00000.bmp", "ss00001.bmp", "ss00002.bmp"}) EXPECT_TRUE(f.exists(shot)) << shot;
}
