// pcx2obr run as a program on PCX files of real encoders and hand-made ones, and its
// colour register load checked in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "tests/e2e.h"
#include "tools/pcx2obr/pcx2obr.h"
#include "tools/pcx2obr/pcx_decode.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The conversion to uint8_t makes a byte such as 0xFF compare as 255, whether or not char is
// signed.
Bytes readBytes(const std::string& path) {
    std::string s = e2e::readFile(path);
    return Bytes(s.begin(), s.end());
}

void writeBytes(const e2e::Folder& f, const std::string& name, const Bytes& b) {
    f.write(name, std::string(b.begin(), b.end()));
}

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A PCX file: the header with Xmax, Ymax and bytes per line, the data, and optionally
// the palette marker and 768 palette bytes.
Bytes pcxFile(uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine, const Bytes& data, bool withPalette = false) {
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[8] = uint8_t(xMax);
    f[9] = uint8_t(xMax >> 8);
    f[10] = uint8_t(yMax);
    f[11] = uint8_t(yMax >> 8);
    f[65] = 1;
    f[66] = uint8_t(bytesPerLine);
    f[67] = uint8_t(bytesPerLine >> 8);
    f.insert(f.end(), data.begin(), data.end());
    if (withPalette) {
        f.push_back(12);
        for (int i = 0; i < 768; ++i) f.push_back(uint8_t(i * 5));
    }
    return f;
}

// The expected OBR is Xmax, Ymax and then the bare pixels. Its words go high byte first, the
// reverse of the PCX header: Xmax 319 is 01 3F here but 3F 01 in pcxFile.
Bytes obrOf(uint16_t xMax, uint16_t yMax, const Bytes& pixels) {
    Bytes b = {uint8_t(xMax >> 8), uint8_t(xMax), uint8_t(yMax >> 8), uint8_t(yMax)};
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST(Pcx2obr, PicturesOfRealEncodersMatchTheirOwnDecoding) {
    e2e::Folder f;
    fs::path fixtures = f.beside("fixtures");
    std::string script = std::string(KORVANDA_SOURCE_DIR) + "/tools/pcx2obr/testdata/make_fixtures.py";
    int made = std::system((python() + " " + shellQuoted(script) + " " + shellQuoted(fixtures)).c_str());
    ASSERT_EQ(made, 0) << "the fixture script needs Python with Pillow and ImageMagick";

    std::ifstream manifest(fixtures / "manifest.txt");
    std::vector<std::tuple<std::string, int, int>> pictures;
    std::string name;
    int w, h;
    // The names carry no extension, so one name leads to the .pcx input, the .obr result and the
    // .raw pixels it is compared with.
    while (manifest >> name >> w >> h) {
        pictures.emplace_back(name, w, h);
        fs::copy_file(fixtures / (name + ".pcx"), f.file(name + ".pcx"));
    }
    // A missing or empty manifest ends the loop above at once, and without this check the
    // comparisons below would pass with no picture looked at.
    ASSERT_GE(pictures.size(), 6u);

    auto r = e2e::run(f, "pcx2obr", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
    for (const auto& [n, width, height] : pictures) {
        SCOPED_TRACE(n);
        Bytes obr = readBytes(f.file(n + ".obr"));
        Bytes expected = obrOf(uint16_t(width - 1), uint16_t(height - 1), readBytes(fixtures / (n + ".raw")));
        ASSERT_EQ(obr.size(), expected.size());
        EXPECT_TRUE(obr == expected);
    }
    // 320 x 200 gives the header 01 3F 00 C7 and 64,004 bytes
    Bytes even = readBytes(f.file("even.obr"));
    ASSERT_EQ(even.size(), 64004u);
    EXPECT_EQ(Bytes(even.begin(), even.begin() + 4), (Bytes{0x01, 0x3F, 0x00, 0xC7}));
}

TEST(Pcx2obr, HandMadePictures) {
    e2e::Folder f;
    struct Case {
        const char* file;
        Bytes pcx;
        const char* obrName;
        Bytes obr;
    } cases[] = {
        {"RUN.PCX", pcxFile(1, 0, 2, {0xC0, 0x55, 0xC2, 0x09}), "RUN.obr", obrOf(1, 0, {9, 9})},
        {"PAD.PCX", pcxFile(2, 1, 4, {1, 2, 3, 0x77, 0xC4, 5}), "PAD.obr", obrOf(2, 1, {1, 2, 3, 5, 5, 5})},
        {"CUT.PCX", pcxFile(2, 1, 3, {0xC4, 8, 1, 2, 3}, true), "CUT.obr", obrOf(2, 1, {8, 8, 8, 1, 2, 3})},
        {"low.pcx", pcxFile(0, 0, 2, {7, 0}), "low.obr", obrOf(0, 0, {7})},
    };
    for (const auto& c : cases) writeBytes(f, c.file, c.pcx);
    ASSERT_EQ(e2e::run(f, "pcx2obr", {}, "").exitCode, 0);
    for (const auto& c : cases) EXPECT_EQ(readBytes(f.file(c.obrName)), c.obr) << c.file;
}

// A picture whose data cannot fill the size it states (63 pixels for two bytes at
// best) is refused with one line naming it; the others are converted.
TEST(Pcx2obr, RefusesWhatItsDataCannotFill) {
    e2e::Folder f;
    // By the sum in sizeRefusal, HUGE has one data byte, good for one pixel; HEAD has none but
    // needs one pixel; RUNS has four bytes, good for 2 x 63 = 126 pixels, one short of its 127.
    struct Case {
        const char* file;
        Bytes pcx;
    } refused[] = {
        {"HUGE.PCX", pcxFile(65535, 65535, 0, {0xFF})},  // 129 bytes stating 65536 x 65536
        {"HEAD.PCX", pcxFile(0, 0, 1, {})},
        {"RUNS.PCX", pcxFile(126, 0, 127, {0xFF, 1, 0xFF, 2})},  // 127 pixels need five bytes
    };
    for (const auto& c : refused) writeBytes(f, c.file, c.pcx);
    // The accepted neighbour of RUNS.PCX: two runs of 63 fill the 126 pixels exactly, and the
    // third run lies after the last row and is ignored.
    writeBytes(f, "FULL.PCX", pcxFile(125, 0, 126, {0xFF, 1, 0xFF, 2, 0xFF, 3}));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    for (const auto& c : refused) {
        EXPECT_FALSE(f.exists(pcx2obr::obrNameFor(c.file))) << c.file;
        EXPECT_NE(r.err.find(std::string("pcx2obr: ") + c.file + ": "), std::string::npos) << r.err;
    }
    // Three line ends for three refused files also mean that FULL.PCX added no line of its own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    Bytes full(126, 1);
    std::fill(full.begin() + 63, full.end(), 2);
    EXPECT_EQ(readBytes(f.file("FULL.obr")), obrOf(125, 0, full));
}

// The window's start as a paint program writes it for a layer with an offset.
Bytes startingAt(Bytes pcx, uint16_t xMin, uint16_t yMin) {
    pcx[4] = uint8_t(xMin);
    pcx[5] = uint8_t(xMin >> 8);
    pcx[6] = uint8_t(yMin);
    pcx[7] = uint8_t(yMin >> 8);
    return pcx;
}

// A picture whose window starts at (7, 3), as GIMP saves a layer with an offset, is
// the window's size: 11 x 6 from the window (7, 3) to (17, 8), rows padded to 12
// bytes; its palette is not read as rows.
TEST(Pcx2obr, AWindowThatDoesNotStartAtTheOriginIsItsOwnSize) {
    e2e::Folder f;
    Bytes data, pixels;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 11; ++x) {
            uint8_t v = uint8_t(y * 16 + x);
            data.push_back(v);
            pixels.push_back(v);
        }
        data.push_back(0);  // padding to 12 bytes
    }
    writeBytes(f, "LAYER.PCX", startingAt(pcxFile(17, 8, 12, data, true), 7, 3));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Bytes obr = readBytes(f.file("LAYER.obr"));
    ASSERT_EQ(obr.size(), 4u + 66u);
    EXPECT_EQ(obr, obrOf(10, 5, pixels));
}

// Data that end before the picture is filled are refused with one line, no OBR; the
// other pictures are converted, and the exit code is 1.
TEST(Pcx2obr, RefusesPicturesItCannotRead) {
    e2e::Folder f;
    Bytes whole;  // 64 x 64 of runs of 4 and literals: 48 bytes a row
    for (int y = 0; y < 64; ++y)
        for (int k = 0; k < 8; ++k) whole.insert(whole.end(), {0xC4, uint8_t(y), uint8_t(k), uint8_t(k + 1), 2, 3});
    Bytes cutAfter500 = whole;
    cutAfter500.resize(500);
    Bytes shortWithPalette = pcxFile(3, 1, 4, {1, 2, 3, 4, 5}, true);
    struct Case {
        const char* file;
        Bytes pcx;
        const char* why;
    } refused[] = {
        {"CUT.PCX", pcxFile(63, 63, 64, cutAfter500), "its data end in row 11 of 64, before the picture is filled"},
        {"COUNT.PCX", pcxFile(3, 1, 4, {1, 2, 3, 4, 0xC3, 7, 0xC2}),
         "its data end in row 2 of 2, before the picture is filled"},
        {"ROW.PCX", pcxFile(3, 2, 4, {1, 2, 3, 4, 5}), "its data end in row 2 of 3, before the picture is filled"},
        {"PALETTE.PCX", shortWithPalette, "its data end in row 2 of 2, before the picture is filled"},
        {"BACKWARDS.PCX", startingAt(pcxFile(3, 5, 8, Bytes(64, 1)), 4, 0),
         "its window (4, 0) to (3, 5) ends before it begins"},
        {"NARROW.PCX", pcxFile(3, 1, 2, {1, 2, 3, 4}), "its lines of 2 bytes cannot hold its 4 pixels a row"},
    };
    for (const auto& c : refused) writeBytes(f, c.file, c.pcx);
    writeBytes(f, "WHOLE.PCX", pcxFile(63, 63, 64, whole));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    for (const auto& c : refused) {
        EXPECT_FALSE(f.exists(pcx2obr::obrNameFor(c.file))) << c.file;
        EXPECT_NE(r.err.find(std::string("pcx2obr: ") + c.file + ": " + c.why + "\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 6) << r.err;
    Bytes obr = readBytes(f.file("WHOLE.obr"));
    ASSERT_EQ(obr.size(), 4u + 64u * 64u);
    EXPECT_EQ(Bytes(obr.end() - 8, obr.end()), (Bytes{63, 63, 63, 63, 7, 8, 2, 3}));
}

// Two pictures whose names differ only in letter case, Czech letters too, would write
// one OBR: neither is converted, one line names them, exit code 1.
TEST(Pcx2obr, NamesThatDifferOnlyInCaseAreNotConverted) {
    e2e::Folder f;
    writeBytes(f, "Same.pcx", pcxFile(99, 99, 100, Bytes(size_t{100} * 100, 1)));
    writeBytes(f, "same.PCX", pcxFile(49, 49, 50, Bytes(size_t{50} * 50, 2)));
    writeBytes(f, "Žluť.pcx", pcxFile(0, 0, 1, {3}));
    writeBytes(f, "žLUŤ.PCX", pcxFile(0, 0, 1, {4}));
    writeBytes(f, "OTHER.PCX", pcxFile(0, 0, 1, {5}));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("pcx2obr: Same.pcx, same.PCX: all would be written to Same.obr"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Žluť.pcx"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("žLUŤ.PCX"), std::string::npos) << r.err;
    for (const char* obr : {"Same.obr", "same.obr", "Žluť.obr", "žLUŤ.obr"}) EXPECT_FALSE(f.exists(obr)) << obr;
    EXPECT_EQ(readBytes(f.file("OTHER.obr")), obrOf(0, 0, {5}));
}

TEST(Pcx2obr, OverwritesTheOldPicture) {
    e2e::Folder f;
    writeBytes(f, "PIC.PCX", pcxFile(1, 0, 2, {3, 4}));
    // The old file is far longer than the new six bytes, so leftovers behind the new picture would
    // show in the comparison.
    writeBytes(f, "PIC.obr", Bytes(1000, 0xAA));
    ASSERT_EQ(e2e::run(f, "pcx2obr", {}, "").exitCode, 0);
    EXPECT_EQ(readBytes(f.file("PIC.obr")), obrOf(1, 0, {3, 4}));
}

TEST(Pcx2obr, OnlyOrdinaryPcxFiles) {
    e2e::Folder f;
    fs::create_directory(f.file("DIR.PCX"));
    // The data are a valid 1 x 1 picture, here and in OTHER.BMP, so only the name can keep these
    // files from being converted.
    writeBytes(f, ".HIDDEN.PCX", pcxFile(0, 0, 1, {1}));
    writeBytes(f, "OTHER.BMP", pcxFile(0, 0, 1, {1}));
    // The link has a matching name but its target does not exist; like the directory it is passed
    // over without failing the run.
    fs::create_symlink(f.file("MISSING"), f.file("BROKEN.PCX"));
    ASSERT_EQ(e2e::run(f, "pcx2obr", {}, "").exitCode, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(f.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The full listing is compared, so a stray OBR or a leftover working file would fail the test
    // too. It is sorted first because directory_iterator promises no order.
    EXPECT_EQ(names, (std::vector<std::string>{".HIDDEN.PCX", "BROKEN.PCX", "DIR.PCX", "OTHER.BMP"}));
}

TEST(Pcx2obr, HeaderCutShortIsSkipped) {
    e2e::Folder f;
    // 50 bytes end before the planes byte at offset 65, so the length has to be checked before the
    // header is read.
    writeBytes(f, "SHORT.PCX", Bytes(50, 0));
    writeBytes(f, "GOOD.PCX", pcxFile(1, 0, 2, {3, 4}));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pcx2obr: SHORT.PCX: the file has 50 bytes, too few for the 128-byte PCX header\n");
    EXPECT_FALSE(f.exists("SHORT.obr"));
    EXPECT_EQ(readBytes(f.file("GOOD.obr")), obrOf(1, 0, {3, 4}));
}

// Pillow writes a 24-bit picture as three 8-bit planes and a 1-bit one as one plane of
// 1 bit; neither is the subset the tool decodes.
TEST(Pcx2obr, PicturesNotOf8BitsInOnePlaneAreSkippedWithALineEach) {
    e2e::Folder f;
    std::string make = python() +
                       " -c \"import sys; from PIL import Image; d = sys.argv[1]; "
                       "Image.new('RGB', (5, 3), (200, 10, 30)).save(d + '/COLOUR.PCX'); "
                       "Image.new('1', (9, 2), 1).save(d + '/MONO.PCX'); "
                       "p = Image.new('P', (4, 2), 7); p.save(d + '/INDEXED.PCX')\" " +
                       shellQuoted(f.path());
    ASSERT_EQ(std::system(make.c_str()), 0) << "needs Python with Pillow";
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "pcx2obr: COLOUR.PCX: 8 bits per pixel in 3 planes; only 8 bits in one plane can be converted\n"
              "pcx2obr: MONO.PCX: 1 bits per pixel in 1 plane; only 8 bits in one plane can be converted\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(f.exists("COLOUR.obr"));
    EXPECT_FALSE(f.exists("MONO.obr"));
    EXPECT_EQ(readBytes(f.file("INDEXED.obr")), obrOf(3, 1, Bytes(8, 7)));
}

TEST(Pcx2obr, SuccessfulRunsAreSilent) {
    e2e::Folder f;
    // The palette is included so that the colour register load is part of the run that must print
    // nothing.
    writeBytes(f, "A.PCX", pcxFile(1, 0, 2, {3, 4}, true));
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(Pcx2obr, NoPictures) {
    e2e::Folder f;
    auto r = e2e::run(f, "pcx2obr", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(f.path()));
    EXPECT_TRUE(r.out.empty());
}

TEST(Pcx2obr, OutputNames) {
    EXPECT_EQ(pcx2obr::obrNameFor("PIC.PCX"), "PIC.obr");
    EXPECT_EQ(pcx2obr::obrNameFor("a.pcx"), "a.obr");
    EXPECT_EQ(pcx2obr::obrNameFor("A.B.PCX"), "ACX.obr");  // the first dot and three characters
}

// Runs `body` on a virtual PC whose drive C: is the folder's drive.
void onMachine(const e2e::Folder& f, const std::function<void()>& body) {
    // The variables are set before runProgram starts the machine, and they stay set in this
    // process after the function returns.
    setenv("PC_DRIVE_C", f.path().c_str(), 1);
    setenv("PC_DISPLAY", "headless", 1);
    setenv("PC_CLOCK", "virtual", 1);
    char name[] = "pcx2obr";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(pc::runProgram(1, argv, body), 0);
}

// One recorded video interrupt. The table is a copy, because the memory it came from may be filled
// again by a later call; it stays empty for functions other than 1012h.
struct BiosCall {
    pc::Regs regs;
    Bytes table;
};

TEST(Pcx2obr, PaletteGoesToTheColourRegistersInOneBlock) {
    e2e::Folder f;
    Bytes withPalette = pcxFile(1, 0, 2, {1, 2}, true);
    writeBytes(f, "A.PCX", withPalette);
    writeBytes(f, "B.PCX", pcxFile(1, 0, 2, {1, 2}));
    std::vector<BiosCall> calls;
    onMachine(f, [&] {
        pc::setVector(0x10, pc::installCode([&](pc::Regs& r) {
                          BiosCall call{r, {}};
                          if (r.ax == 0x1012) {
                              const uint8_t* p = pc::memoryAt(pc::FarPtr{r.es, r.dx});
                              call.table.assign(p, p + 768);
                          }
                          calls.push_back(call);
                      }));
        pc::HeapBlock table = pc::staticData(768);
        EXPECT_EQ(pcx2obr::convertPicture("A.PCX", table), pcx2obr::Conversion::Done);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(pcx2obr::convertPicture("B.PCX", table), pcx2obr::Conversion::Done);
        EXPECT_EQ(calls.size(), 1u) << "no palette, no colour register load";
        EXPECT_EQ(pcx2obr::convertPicture("GONE.PCX", table), pcx2obr::Conversion::NotDone);
    });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].regs.ax, 0x1012);
    EXPECT_EQ(calls[0].regs.bx, 0);
    EXPECT_EQ(calls[0].regs.cx, 256);
    Bytes expected(768);
    for (int i = 0; i < 768; ++i) expected[i] = uint8_t(uint8_t(i * 5) >> 2);
    EXPECT_EQ(calls[0].table, expected);
    // the palette changes no pixel
    EXPECT_EQ(readBytes(f.file("A.obr")), obrOf(1, 0, {1, 2}));
    EXPECT_EQ(readBytes(f.file("B.obr")), obrOf(1, 0, {1, 2}));
    EXPECT_FALSE(f.exists("GONE.obr"));
}

// In a file shorter than a header and a palette, the palette's marker and first
// entries lie in the header; the data are then all the bytes after it.
TEST(Pcx2obr, APaletteThatBeginsInTheHeader) {
    e2e::Folder f;
    Bytes data(700);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 0xC0);
    Bytes pcx = pcxFile(1, 0, 2, data);
    const size_t marker = pcx.size() - 769;
    ASSERT_LT(marker, 128u);
    pcx[marker] = 12;
    writeBytes(f, "SHORT.PCX", pcx);
    Bytes table;
    onMachine(f, [&] {
        pc::setVector(0x10, pc::installCode([&](pc::Regs& r) {
                          if (r.ax != 0x1012) return;
                          const uint8_t* p = pc::memoryAt(pc::FarPtr{r.es, r.dx});
                          table.assign(p, p + 768);
                      }));
        EXPECT_EQ(pcx2obr::convertPicture("SHORT.PCX", pc::staticData(768)), pcx2obr::Conversion::Done);
    });
    Bytes expected;
    for (size_t i = marker + 1; i < pcx.size(); ++i) expected.push_back(uint8_t(pcx[i] >> 2));
    EXPECT_EQ(table, expected);
    EXPECT_EQ(readBytes(f.file("SHORT.obr")), obrOf(1, 0, {0, 1}));
}

}  // namespace
