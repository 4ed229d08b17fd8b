// pcx2obr run as a program on PCX files of real encoders and hand-made ones, and its
// colour register load checked in-process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "tools/pcx2obr/pcx2obr.h"
#include "tools/pcx2obr/pcx_decode.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pcx2obr-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directory(drive());
    }
    ~TempFolder() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    fs::path drive() const { return root_ / "c"; }

private:
    fs::path root_;
};

Bytes readBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs the built tool in the folder's drive; returns its exit code.
int runTool(const TempFolder& t, const char* tool) {
    const char* build = std::getenv("KORVANDA_BUILD_DIR");
    if (!build) ADD_FAILURE() << "KORVANDA_BUILD_DIR is not set";
    std::string cmd = "cd " + shellQuoted(t.drive()) + " && env PC_DRIVE_C=" + shellQuoted(t.drive()) +
                      " PC_DISPLAY=headless PC_CLOCK=virtual " +
                      shellQuoted(fs::path(build ? build : ".") / "bin" / tool) + " >" +
                      shellQuoted(t.root() / "stdout") + " 2>" + shellQuoted(t.root() / "stderr");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PCX file: the header with Xmax, Ymax and bytes per line, the data, and optionally
// the palette marker and 768 palette bytes.
Bytes pcxFile(uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine, const Bytes& data,
              bool withPalette = false) {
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

Bytes obrOf(uint16_t xMax, uint16_t yMax, const Bytes& pixels) {
    Bytes b = {uint8_t(xMax >> 8), uint8_t(xMax), uint8_t(yMax >> 8), uint8_t(yMax)};
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

std::string python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

TEST(Pcx2obr, PicturesOfRealEncodersMatchTheirOwnDecoding) {
    TempFolder t;
    fs::path fixtures = t.root() / "fixtures";
    std::string script = std::string(KORVANDA_SOURCE_DIR) + "/tools/pcx2obr/testdata/make_fixtures.py";
    int made = std::system((python() + " " + shellQuoted(script) + " " + shellQuoted(fixtures)).c_str());
    ASSERT_EQ(made, 0) << "the fixture script needs Python with Pillow and ImageMagick";

    std::ifstream manifest(fixtures / "manifest.txt");
    std::vector<std::tuple<std::string, int, int>> pictures;
    std::string name;
    int w, h;
    while (manifest >> name >> w >> h) {
        pictures.emplace_back(name, w, h);
        fs::copy_file(fixtures / (name + ".pcx"), t.drive() / (name + ".pcx"));
    }
    ASSERT_GE(pictures.size(), 6u);

    ASSERT_EQ(runTool(t, "pcx2obr"), 0);
    EXPECT_TRUE(readBytes(t.root() / "stdout").empty());
    for (const auto& [n, width, height] : pictures) {
        SCOPED_TRACE(n);
        Bytes obr = readBytes(t.drive() / (n + ".obr"));
        Bytes expected = obrOf(uint16_t(width - 1), uint16_t(height - 1), readBytes(fixtures / (n + ".raw")));
        ASSERT_EQ(obr.size(), expected.size());
        EXPECT_TRUE(obr == expected);
    }
    // 320 x 200 gives the header 01 3F 00 C7 and 64,004 bytes
    Bytes even = readBytes(t.drive() / "even.obr");
    ASSERT_EQ(even.size(), 64004u);
    EXPECT_EQ(Bytes(even.begin(), even.begin() + 4), (Bytes{0x01, 0x3F, 0x00, 0xC7}));
}

TEST(Pcx2obr, HandMadePictures) {
    TempFolder t;
    struct Case {
        const char* file;
        Bytes pcx;
        const char* obrName;
        Bytes obr;
    } cases[] = {
        {"RUN.PCX", pcxFile(1, 0, 2, {0xC0, 0x55, 0xC2, 0x09}), "RUN.obr", obrOf(1, 0, {9, 9})},
        {"PAD.PCX", pcxFile(2, 1, 4, {1, 2, 3, 0x77, 0xC4, 5}), "PAD.obr", obrOf(2, 1, {1, 2, 3, 5, 5, 5})},
        {"CUT.PCX", pcxFile(2, 1, 3, {0xC4, 8, 1, 2, 3}, true), "CUT.obr", obrOf(2, 1, {8, 8, 8, 1, 2, 3})},
        {"TRUNC.PCX", pcxFile(3, 2, 4, {1, 2, 3, 4, 5}), "TRUNC.obr", obrOf(3, 2, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0})},
        {"low.pcx", pcxFile(0, 0, 2, {7, 0}), "low.obr", obrOf(0, 0, {7})},
        {"HEAD.PCX", pcxFile(0, 0, 1, {}), "HEAD.obr", obrOf(0, 0, {0})},
    };
    for (const auto& c : cases) writeBytes(t.drive() / c.file, c.pcx);
    ASSERT_EQ(runTool(t, "pcx2obr"), 0);
    for (const auto& c : cases) EXPECT_EQ(readBytes(t.drive() / c.obrName), c.obr) << c.file;
}

TEST(Pcx2obr, OverwritesTheOldPicture) {
    TempFolder t;
    writeBytes(t.drive() / "PIC.PCX", pcxFile(1, 0, 2, {3, 4}));
    writeBytes(t.drive() / "PIC.obr", Bytes(1000, 0xAA));
    ASSERT_EQ(runTool(t, "pcx2obr"), 0);
    EXPECT_EQ(readBytes(t.drive() / "PIC.obr"), obrOf(1, 0, {3, 4}));
}

TEST(Pcx2obr, OnlyOrdinaryPcxFiles) {
    TempFolder t;
    fs::create_directory(t.drive() / "DIR.PCX");
    writeBytes(t.drive() / ".HIDDEN.PCX", pcxFile(0, 0, 1, {1}));
    writeBytes(t.drive() / "OTHER.BMP", pcxFile(0, 0, 1, {1}));
    fs::create_symlink(t.drive() / "MISSING", t.drive() / "BROKEN.PCX");
    ASSERT_EQ(runTool(t, "pcx2obr"), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.drive())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".HIDDEN.PCX", "BROKEN.PCX", "DIR.PCX", "OTHER.BMP"}));
}

TEST(Pcx2obr, HeaderCutShortIsAReadError) {
    TempFolder t;
    writeBytes(t.drive() / "SHORT.PCX", Bytes(50, 0));
    EXPECT_EQ(runTool(t, "pcx2obr"), 100);
    std::string err;
    for (uint8_t c : readBytes(t.root() / "stderr")) err += char(c);
    EXPECT_NE(err.find("Runtime error 100"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(t.drive() / "SHORT.obr"));
}

TEST(Pcx2obr, NoPictures) {
    TempFolder t;
    ASSERT_EQ(runTool(t, "pcx2obr"), 0);
    EXPECT_TRUE(fs::is_empty(t.drive()));
    EXPECT_TRUE(readBytes(t.root() / "stdout").empty());
}

TEST(Pcx2obr, OutputNames) {
    EXPECT_EQ(pcx2obr::obrNameFor("PIC.PCX"), "PIC.obr");
    EXPECT_EQ(pcx2obr::obrNameFor("a.pcx"), "a.obr");
    EXPECT_EQ(pcx2obr::obrNameFor("A.B.PCX"), "ACX.obr");   // the first dot and three characters
}

// Runs `body` on a virtual PC whose drive C: is the folder's drive.
void onMachine(const TempFolder& t, const std::function<void()>& body) {
    setenv("PC_DRIVE_C", t.drive().c_str(), 1);
    setenv("PC_DISPLAY", "headless", 1);
    setenv("PC_CLOCK", "virtual", 1);
    char name[] = "pcx2obr";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(pc::runProgram(1, argv, body), 0);
}

struct BiosCall {
    pc::Regs regs;
    Bytes table;
};

TEST(Pcx2obr, PaletteGoesToTheColourRegistersInOneBlock) {
    TempFolder t;
    Bytes withPalette = pcxFile(1, 0, 2, {1, 2}, true);
    writeBytes(t.drive() / "A.PCX", withPalette);
    writeBytes(t.drive() / "B.PCX", pcxFile(1, 0, 2, {1, 2}));
    std::vector<BiosCall> calls;
    onMachine(t, [&] {
        pc::setVector(0x10, pc::installCode([&](pc::Regs& r) {
            BiosCall call{r, {}};
            if (r.ax == 0x1012) {
                const uint8_t* p = pc::memoryAt(pc::FarPtr{r.es, r.dx});
                call.table.assign(p, p + 768);
            }
            calls.push_back(call);
        }));
        pc::HeapBlock table = pc::staticData(768);
        EXPECT_TRUE(pcx2obr::convertPicture("A.PCX", table));
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_TRUE(pcx2obr::convertPicture("B.PCX", table));
        EXPECT_EQ(calls.size(), 1u) << "no palette, no colour register load";
        EXPECT_FALSE(pcx2obr::convertPicture("GONE.PCX", table));
    });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].regs.ax, 0x1012);
    EXPECT_EQ(calls[0].regs.bx, 0);
    EXPECT_EQ(calls[0].regs.cx, 256);
    Bytes expected(768);
    for (int i = 0; i < 768; ++i) expected[i] = uint8_t(uint8_t(i * 5) >> 2);
    EXPECT_EQ(calls[0].table, expected);
    // the palette changes no pixel
    EXPECT_EQ(readBytes(t.drive() / "A.obr"), obrOf(1, 0, {1, 2}));
    EXPECT_EQ(readBytes(t.drive() / "B.obr"), obrOf(1, 0, {1, 2}));
    EXPECT_FALSE(fs::exists(t.drive() / "GONE.obr"));
}

}  // namespace
