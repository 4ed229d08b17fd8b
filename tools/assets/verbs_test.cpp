// korvanda-assets run as a program: round trips of the demo's pictures, palettes and
// texts, pictures that Pillow and ImageMagick wrote, the refusals, and the writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/obr.h"
#include "tests/e2e.h"
#include "tools/assets/palette_formats.h"
#include "tools/assets/png_image.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Reads a file whole. One that does not open gives an empty vector and no error, so callers notice
// it through a later decode or comparison.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator hands over raw bytes without skipping white space, which
    // formatted reading would do. The empty braces are the end-of-stream iterator.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

e2e::Run assets(const e2e::Folder& f, const std::vector<std::string>& args) {
    return e2e::run(f, "korvanda-assets", args, "");
}

// The demo folder copied in as drive C.
void copyDemo(const e2e::Folder& f) {
    fs::copy(e2e::demoFolder(), f.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Runs a command inside the test folder, so scripts can use bare file names. The && stops the
// command from running elsewhere if cd fails, and the result is 0 only when both succeed.
int shell(const e2e::Folder& f, const std::string& command) {
    return std::system(("cd '" + f.path() + "' && " + command).c_str());
}

// Asks the same /usr/bin/python3 that later runs the scripts. Another interpreter on the path
// could have a different set of modules, and the answer would then not hold for them.
bool havePillow() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }
bool haveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

assets::PngPicture png(const fs::path& path) {
    assets::PngRead read = assets::decodePng(readBytes(path));
    // EXPECT is used because the ASSERT macros return without a value and so need a void function.
    // The failure is recorded and an empty picture goes back, so the caller never dereferences an
    // empty optional.
    EXPECT_TRUE(read.picture) << path << ": " << read.error;
    return read.picture.value_or(assets::PngPicture{});
}

// Works like png: a file that does not decode is recorded as a failure and gives a default image,
// letting the test carry on to its own comparisons.
formats::ObrImage obr(const fs::path& path) {
    std::optional<formats::ObrImage> image = formats::decodeObr(readBytes(path));
    EXPECT_TRUE(image) << path;
    return image.value_or(formats::ObrImage{});
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == extension) found.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the sequence of checks and messages
    // the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Counts newline characters, so a last line without one is not counted. The tests use it to
// require one finished line on standard error per refusal.
size_t linesOf(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// The round trip goes obr to png to obr through the program itself, then compares bytes. The
// source files stay in place because both steps write into folders of their own.
TEST(Assets, EveryDemoPictureComesBackByteForByte) {
    e2e::Folder f;
    copyDemo(f);
    // Bytes after the last row, which the front end never reads, come back too.
    f.write("GRAFIKA/tail.obr", f.read("GRAFIKA/logo.obr") + std::string("\0tail", 5));
    // Two folders and a single file are given together. Their pictures land side by side in png
    // under their base names, which is where the checks below look for them.
    e2e::Run out = assets(f, {"export", "-o", "png", "GRAFIKA", "INTRO", "kurzor.obr"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    e2e::Run in = assets(f, {"import", "-o", "obr", "png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    std::vector<fs::path> pictures = filesIn(f.file("GRAFIKA"), ".obr");
    for (const fs::path& p : filesIn(f.file("INTRO"), ".obr")) pictures.push_back(p);
    pictures.push_back(f.file("kurzor.obr"));
    // Without a lower bound, an empty or half-copied demo folder would let the loop below pass
    // with little or nothing compared.
    ASSERT_GT(pictures.size(), 40u);
    for (const fs::path& p : pictures) {
        EXPECT_EQ(readBytes(f.file("obr/" + p.filename().string())), readBytes(p)) << p;
        // The PNG holds the picture's palette, all 256 colours in order.
        const assets::PngPicture exported = png(f.file("png/" + p.stem().string() + ".png"));
        // This must be an ASSERT: the colour loop below indexes the palette up to 255.
        ASSERT_EQ(exported.palette.size(), 256u);
        // Only two pictures have their colours checked against a known SSP: logo in GRAFIKA and
        // kurzor.obr. The others get an empty name and skip the colour check, tail.obr too, as its
        // stem is not logo.
        const std::string paletteName = p.parent_path().filename() == "GRAFIKA" && p.stem() == "logo" ? "hlmenu.ssp"
                                      : p.filename() == "kurzor.obr"                                  ? "standard.ssp"
                                                                                                      : "";
        if (!paletteName.empty()) {
            const Bytes ssp = readBytes(f.file(paletteName));
            // An SSP is bare triples, so colour i starts at byte 3 * i. Colour 255 is bytes 765 to
            // 767, the last of 768.
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(exported.palette[i], (formats::PaletteEntry{ssp[3 * i], ssp[3 * i + 1], ssp[3 * i + 2]}))
                    << i;
        }
    }
}

// Pictures as Pillow and ImageMagick write them, with the palettes they are meant for.
class OtherPrograms : public ::testing::Test {
protected:
    // Runs before each test of the fixture and makes the pictures anew. A skip here also keeps the
    // test body from running, so the bodies can count on the files being there.
    void SetUp() override {
        if (!havePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
        // The fixed seed gives the same pixels on each run, and each .want file holds the indices
        // expected after import. The target colours are distinct, so a colour leads back to one
        // index: index 1 is (37, 108, 254). Every seventh RGBA pixel is transparent and expected
        // as 0, while the random indices there start at 1, so 0 stays free for them. A 16-bit grey
        // is i * 257, which repeats the byte: 18 becomes 4626, or 0x1212.
        const std::string script = R"PY(
from PIL import Image
import random, struct
random.seed(5)
# A palette of 256 distinct colours, as GIMP writes it.
pal = [((i * 37) % 256, (i * 101 + 7) % 256, 255 - i) for i in range(256)]
with open("target.gpl", "w") as f:
    f.write("GIMP Palette\nName: target\nColumns: 16\n#\n")
    for r, g, b in pal:
        f.write("%3d %3d %3d\tUntitled\n" % (r, g, b))
grey = [(i, i, i) for i in range(256)]
open("grey.ssp", "wb").write(bytes(c for e in grey for c in e))
def indices(w, h, top=256, low=0):
    return [random.randrange(low, top) for _ in range(w * h)]
for name, w, h, top in (("p1x1", 1, 1, 256), ("p641x401", 641, 401, 256), ("p16", 33, 7, 16)):
    im = Image.new("P", (w, h))
    im.putpalette([c for e in pal[:top] for c in e])
    ix = indices(w, h, top)
    im.putdata(ix)
    im.save(name + ".png", bits=4 if top == 16 else 8)
    open(name + ".want", "wb").write(bytes(ix))
for name, w, h in (("rgb1x1", 1, 1), ("rgb641x401", 641, 401)):
    ix = indices(w, h)
    im = Image.new("RGB", (w, h))
    im.putdata([pal[i] for i in ix])
    im.save(name + ".png")
    open(name + ".want", "wb").write(bytes(ix))
ix = indices(40, 30, 256, 1)
alpha = Image.new("RGBA", (40, 30))
alpha.putdata([pal[i] + ((0,) if k % 7 == 0 else (255,)) for k, i in enumerate(ix)])
alpha.save("rgba.png")
open("rgba.want", "wb").write(bytes(0 if k % 7 == 0 else i for k, i in enumerate(ix)))
ix = indices(17, 9)
g = Image.new("L", (17, 9)); g.putdata(ix); g.save("grey.png")
open("grey.want", "wb").write(bytes(ix))
la = Image.new("LA", (17, 9)); la.putdata([(i, 255) for i in ix]); la.save("greyalpha.png")
g16 = Image.new("I;16", (17, 9)); g16.putdata([i * 257 for i in ix]); g16.save("grey16.png")
)PY";
        f_.write("make.py", script);
        ASSERT_EQ(shell(f_, "/usr/bin/python3 make.py"), 0);
        // The three grey pictures are made from one list of indices, so a single expectation
        // serves them under three names. This lets the loops build the .want name from the
        // picture's name.
        for (const char* name : {"greyalpha.want", "grey16.want"}) fs::copy_file(f_.file("grey.want"), f_.file(name));
    }
    // Compares the whole pixel vector, so a wrong number of pixels fails as well as a wrong index.
    void expectIndices(const std::string& obrName, const std::string& want) {
        const formats::ObrImage image = obr(f_.file(obrName));
        EXPECT_EQ(image.pixels, readBytes(f_.file(want))) << obrName;
    }
    // GoogleTest builds a new fixture object for each test, so files made by one test are not seen
    // by the next.
    e2e::Folder f_;
};

// Covers the smallest picture, one whose width does not fit in a byte, and one stored with 4 bits
// a pixel and only 16 colours.
TEST_F(OtherPrograms, IndexedPicturesKeepIndicesAndPaletteBothWays) {
    for (const std::string name : {"p1x1", "p641x401", "p16"}) {
        // With no -o the outputs take the input's base name: p16.png gives p16.obr, and
        // --write-ssp puts its colours in p16.ssp. The export below needs both.
        e2e::Run in = assets(f_, {"import", "--write-ssp", name + ".png"});
        ASSERT_EQ(in.exitCode, 0) << in.err;
        expectIndices(name + ".obr", name + ".want");
        e2e::Run out = assets(f_, {"export", "--palette", name + ".ssp", "-o", name + "-again.png", name + ".obr"});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        const assets::PngPicture original = png(f_.file(name + ".png")), again = png(f_.file(name + "-again.png"));
        EXPECT_EQ(again.indices, original.indices) << name;
        // The exported palette may be longer than the original, as p16 starts with only 16
        // colours. The check also protects the std::equal below, which is given no end for the
        // second range and would read past a shorter one.
        ASSERT_GE(again.palette.size(), original.palette.size());
        EXPECT_TRUE(std::equal(original.palette.begin(), original.palette.end(), again.palette.begin())) << name;
        const formats::ObrImage image = obr(f_.file(name + ".obr"));
        EXPECT_EQ(image.header.width(), original.width);
        EXPECT_EQ(image.header.height(), original.height);
    }
}

// Each pixel is exactly a palette colour, so nearest matching has a distance of 0 and dithering
// has no error to spread. Both must therefore give the very indices the picture was made from.
TEST_F(OtherPrograms, PicturesOfThePalettesColoursMapToTheirIndices) {
    for (const char* mode : {"--nearest", "--dither"}) {
        for (const std::string name : {"rgb1x1", "rgb641x401", "p16"}) {
            // p16 is already indexed, and --remap has its colours looked up in the target palette.
            // Its 16 colours are the first 16 of target.gpl, so the indices still come out
            // unchanged.
            std::vector<std::string> args = {"import", "--palette",     "target.gpl", "--remap",
                                             "-o",     name + "-m.obr", name + ".png"};
            // Only --dither is passed on as an option. The --nearest round adds nothing and so
            // exercises the default matching.
            if (std::string(mode) == "--dither") args.insert(args.begin() + 1, "--dither");
            e2e::Run in = assets(f_, args);
            ASSERT_EQ(in.exitCode, 0) << in.err;
            expectIndices(name + "-m.obr", name + ".want");
        }
        // Entry i of grey.ssp is (i, i, i), so a pixel's grey value is also its expected index,
        // whether it was stored with 8 bits, with 8 bits and alpha, or with 16.
        for (const std::string name : {"grey", "greyalpha", "grey16"}) {
            e2e::Run in = assets(f_, {"import", "--palette", "grey.ssp", "-o", name + ".obr", name + ".png"});
            ASSERT_EQ(in.exitCode, 0) << name << ": " << in.err;
            expectIndices(name + ".obr", name + ".want");
        }
    }
    // Alpha below the threshold takes the transparent index, which nothing else takes.
    e2e::Run in = assets(f_, {"import", "--palette", "target.gpl", "--transparent", "0", "rgba.png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    // Of the 1200 pixels, the 172 whose position divides by 7 must be 0 and the others keep their
    // index of 1 or more.
    expectIndices("rgba.obr", "rgba.want");
}

TEST_F(OtherPrograms, ImageMagicksPicturesToo) {
    // SetUp has already required Pillow, because the pictures converted here are the ones its
    // script wrote.
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // ImageMagick picks a PNG's colour type by what the picture holds unless told.
    ASSERT_EQ(shell(f_,
                    "convert rgb641x401.png -colors 200 PNG8:im8.png && "
                    "convert rgb641x401.png -colorspace Gray -depth 8 -define png:color-type=0 im-grey.png && "
                    "convert rgb641x401.png -define png:bit-depth=16 -define png:color-type=2 im16.png && "
                    "convert rgba.png -define png:color-type=6 im-alpha.png"),
              0);
    e2e::Run in = assets(f_, {"import", "--write-ssp", "im8.png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    // ImageMagick chooses the 8-bit palette and its order, so no expected indices can be written
    // beforehand. The decoded PNG itself serves as the reference.
    const assets::PngPicture im8 = png(f_.file("im8.png"));
    ASSERT_TRUE(im8.indexed);
    EXPECT_EQ(obr(f_.file("im8.obr")).pixels, im8.indices);
    // The SSP holds just the picture's own colours, three bytes each, without filling up to 256:
    // 200 colours would make 600 bytes, not 768.
    EXPECT_EQ(readBytes(f_.file("im8.ssp")).size(), im8.palette.size() * 3);
    // A 16-bit truecolour picture of the palette's own colours still finds them.
    in = assets(f_, {"import", "--palette", "target.gpl", "-o", "im16.obr", "im16.png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    expectIndices("im16.obr", "rgb641x401.want");
    in = assets(f_, {"import", "--palette", "grey.ssp", "im-grey.png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    const assets::PngPicture grey = png(f_.file("im-grey.png"));
    const formats::ObrImage greyObr = obr(f_.file("im-grey.obr"));
    ASSERT_EQ(greyObr.pixels.size(), size_t(grey.width) * grey.height);
    // A sample is enough for 257041 pixels: steps of 997 check 258 of them, and as 997 is no
    // multiple of the width 641 they fall in different columns. The red byte at i * 4 stands for
    // the grey, which is the index in grey.ssp.
    for (size_t i = 0; i < greyObr.pixels.size(); i += 997) EXPECT_EQ(greyObr.pixels[i], grey.rgba[i * 4]) << i;
    in = assets(f_, {"import", "--palette", "target.gpl", "--transparent", "0", "-o", "im-alpha.obr", "im-alpha.png"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    expectIndices("im-alpha.obr", "rgba.want");
}

TEST_F(OtherPrograms, RefusedPicturesAreNamedAndTheOthersConverted) {
    f_.write("notes.png", "not a picture\n");
    const Bytes whole = readBytes(f_.file("rgb1x1.png"));
    // The closing IEND chunk of a PNG takes 12 bytes, so dropping 20 also cuts into the chunk
    // before it. The signature at the start stays whole, which is why the message is about damage
    // and not about a file of another kind.
    f_.write("cut.png", std::string(whole.begin(), whole.begin() + long(whole.size()) - 20));
    ASSERT_EQ(shell(f_, "/usr/bin/python3 -c \"from PIL import Image; Image.new('L', (65537, 1)).save('wide.png')\""),
              0);
    // Each why is only the beginning of the message after the file name; the check searches for
    // it, so wording that follows may change freely.
    const struct {
        const char* file;
        const char* why;
    } refused[] = {
        {"notes.png", "not a PNG file"},
        {"cut.png", "damaged PNG"},
        {"wide.png", "too large for OBR: 65537 x 1"},
        {"grey16.png", "a truecolour or grey picture of 16 bits needs a target palette"},
        {"rgb1x1.png", "a truecolour or grey picture of 8 bits needs a target palette"},
    };
    // One good picture goes in with the bad ones, to show that a refusal neither stops the run nor
    // takes back the other output. The exit code is still 1.
    std::vector<std::string> args = {"import", "-o", "out", "p16.png"};
    for (const auto& r : refused) args.push_back(r.file);
    e2e::Run in = assets(f_, args);
    EXPECT_EQ(in.exitCode, 1);
    EXPECT_EQ(linesOf(in.err), std::size(refused)) << in.err;
    for (const auto& r : refused) {
        EXPECT_NE(in.err.find(std::string("korvanda-assets: ") + r.file + ": " + r.why), std::string::npos)
            << r.file << "\n"
            << in.err;
        // Looks for the name the output would have had: notes.png would give out/notes.obr.
        EXPECT_FALSE(f_.exists(fs::path("out") / fs::path(r.file).replace_extension(".obr")));
    }
    EXPECT_TRUE(f_.exists("out/p16.obr"));
    in = assets(f_, {"import", "--palette", "target.gpl", "rgba.png"});
    EXPECT_EQ(in.exitCode, 1);
    EXPECT_NE(in.err.find("rgba.png: has transparent pixels: name their index with --transparent N"),
              std::string::npos);
    EXPECT_FALSE(f_.exists("rgba.obr"));
}

// Each format must carry the colours without loss, so the SSP that comes back is compared byte for
// byte with the one that went in.
TEST(Assets, PalettesThroughEveryFormatAndPal2ssp) {
    e2e::Folder f;
    copyDemo(f);
    const Bytes ssp = readBytes(f.file("hlmenu.ssp"));
    for (const char* format : {"gpl", "pal", "act", "png"}) {
        const std::string name = std::string("menu.") + format;
        e2e::Run to = assets(f, {"palette", "hlmenu.ssp", name});
        ASSERT_EQ(to.exitCode, 0) << to.err;
        e2e::Run back = assets(f, {"palette", name, std::string("back-") + format + ".ssp"});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(readBytes(f.file(std::string("back-") + format + ".ssp")), ssp) << format;
    }
    // pal2ssp reads the JASC-PAL file into the same SSP.
    e2e::Folder pal;
    // pal2ssp takes no names and converts what it finds in its current folder, so it gets a folder
    // of its own. The base name is carried over, hence MENU.ssp below.
    fs::copy_file(f.file("menu.pal"), pal.file("MENU.PAL"));
    e2e::Run made = e2e::run(pal, "pal2ssp", {}, "");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(readBytes(pal.file("MENU.ssp")), ssp);
    // An exported picture's palette is the SSP again.
    ASSERT_EQ(assets(f, {"export", "-o", "logo.png", "GRAFIKA/logo.obr"}).exitCode, 0);
    ASSERT_EQ(assets(f, {"palette", "logo.png", "logo.ssp"}).exitCode, 0);
    EXPECT_EQ(readBytes(f.file("logo.ssp")), ssp);
    // An input that is not a palette is refused with 1, while the output name x.bmp below is a
    // fault of the command line and gives 2.
    e2e::Run refused = assets(f, {"palette", "texty.def", "x.ssp"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(f.exists("x.ssp"));
    EXPECT_EQ(assets(f, {"palette", "hlmenu.ssp", "x.bmp"}).exitCode, 2);
}

// The unchanged text must give the same bytes. Each edited one must be refused with a single line
// naming the place, and leave texty.def alone.
TEST(Assets, TextsRoundTripAndRefusalsWriteNothing) {
    e2e::Folder f;
    copyDemo(f);
    // Kept in memory because the refused imports below name texty.def itself as their output.
    const Bytes def = readBytes(f.file("texty.def"));
    e2e::Run out = assets(f, {"texts", "export"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    e2e::Run in = assets(f, {"texts", "import", "-o", "again.def", "texty.txt"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    EXPECT_EQ(readBytes(f.file("again.def")), def);
    const std::string text = f.read("texty.txt");
    // The 7 is the length of "long = ", so first points at the first character of the first long
    // text.
    const size_t first = text.find("long = ") + 7;
    const struct {
        std::string edited;
        const char* says;
    } cases[] = {
        {std::string(text).insert(first, std::string(60, 'x')), ": line 7: the long text has"},
        {std::string(text).insert(first, "€"), ": line 7: \"€\" (U+20AC) is not in code page 852"},
        {std::string(text).replace(text.find("[3]"), 3, "[4]"), ": line 18: text 3 expected here, not 4"},
        {std::string(text).erase(text.find("[3]"), text.find("[4]") - text.find("[3]")),
         ": line 18: text 3 expected here, not 4"},
    };
    for (const auto& c : cases) {
        f.write("edited.txt", c.edited);
        e2e::Run refused = assets(f, {"texts", "import", "-o", "texty.def", "edited.txt"});
        EXPECT_EQ(refused.exitCode, 1) << c.says;
        EXPECT_EQ(linesOf(refused.err), 1u) << refused.err;
        EXPECT_NE(refused.err.find(std::string("korvanda-assets: edited.txt") + c.says), std::string::npos)
            << refused.err;
        EXPECT_EQ(readBytes(f.file("texty.def")), def);
    }
    // 130 bytes are one record of 120 and 10 left over, neither a whole record nor the 80 bytes
    // allowed for a last one.
    f.write("cut.def", std::string(def.begin(), def.begin() + 130));
    e2e::Run damaged = assets(f, {"texts", "export", "cut.def"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("cut.def: damaged: 130 bytes"), std::string::npos) << damaged.err;
    EXPECT_FALSE(f.exists("cut.txt"));
    size_t files = 0;
    // Adds 1 for each name that begins with a dot, since the comparison converts to 0 or 1.
    for (const auto& e : fs::directory_iterator(f.path())) files += e.path().filename().string().front() == '.';
    EXPECT_EQ(files, 0u) << "no temporary file stays";
}

TEST(Assets, OutputsNeverGoThroughALinkOrHalfWritten) {
    e2e::Folder f;
    copyDemo(f);
    f.write("elsewhere/keep.png", "keep");
    // The link has the name of the output and points to a file with known content, so writing
    // through it would show in keep.png.
    fs::create_symlink(f.file("elsewhere/keep.png"), f.file("logo.png"));
    e2e::Run linked = assets(f, {"export", "-o", "logo.png", "GRAFIKA/logo.obr"});
    EXPECT_EQ(linked.exitCode, 3);
    EXPECT_NE(linked.err.find("korvanda-assets: logo.png: is a symbolic link"), std::string::npos) << linked.err;
    EXPECT_EQ(f.read("elsewhere/keep.png"), "keep");
    // Several inputs need a folder; nothing is written when -o names a file.
    f.write("one.png", "x");
    // Code 2 is for the command line: two inputs cannot share the one file named. It is settled
    // before any output is touched, as the next check shows.
    EXPECT_EQ(assets(f, {"export", "-o", "one.png", "GRAFIKA/logo.obr", "kurzor.obr"}).exitCode, 2);
    EXPECT_EQ(f.read("one.png"), "x");
    // The checks above have already run and their failures still count; only the rest needs a
    // second user, because root is not held back by folder permissions.
    if (!e2e::canRunUnprivileged()) GTEST_SKIP() << "cannot run as another user";
    fs::create_directory(f.file("locked"));
    f.write("locked/logo.png", "old");
    // Only the owner may add or remove entries here; others may list and enter. A program run as
    // another user can reach logo.png but cannot create a new file beside it.
    fs::permissions(f.file("locked"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    e2e::Run locked = e2e::finish(
        e2e::start(f, "korvanda-assets", {"export", "-o", "locked/logo.png", "GRAFIKA/logo.obr"}, "", {}, true));
    EXPECT_EQ(locked.exitCode, 3) << locked.err;
    EXPECT_EQ(f.read("locked/logo.png"), "old");
    // Counts the folder's entries: just the old logo.png, with no partly written file left next to
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.file("locked")), fs::directory_iterator()), 1);
}

TEST(Assets, SheetOfAFolder) {
    e2e::Folder f;
    copyDemo(f);
    // The length of 5 is needed because the first byte is zero; without it the string would be
    // empty.
    f.write("GRAFIKA/cut.obr", std::string("\x00\x09\x00\x09\x01", 5));
    e2e::Run sheet = assets(f, {"sheet", "-o", "sheet.png", "GRAFIKA"});
    // The code is 1 for the one refused picture, yet the sheet is still written, since it is
    // decoded below.
    EXPECT_EQ(sheet.exitCode, 1);
    EXPECT_EQ(linesOf(sheet.err), 1u) << sheet.err;
    EXPECT_NE(sheet.err.find("GRAFIKA/cut.obr: not a whole OBR picture"), std::string::npos) << sheet.err;
    const assets::PngPicture p = png(f.file("sheet.png"));
    EXPECT_LE(p.width, 1280u);
    EXPECT_GT(p.height, 400u * 4);  // the four backgrounds take a row each
    // Unlike the other verbs that take a folder here, sheet has no default output, so leaving out
    // -o is a usage error.
    EXPECT_EQ(assets(f, {"sheet", "GRAFIKA"}).exitCode, 2);
}

TEST(Assets, HelpForEveryVerbAndClearUsageErrors) {
    e2e::Folder f;
    for (const char* verb : {"export", "import", "palette", "texts", "sheet"}) {
        e2e::Run help = assets(f, {verb, "--help"});
        EXPECT_EQ(help.exitCode, 0) << verb;
        // rfind with position 0 can match only at the very start, so this tests that the help
        // begins with the usage line.
        EXPECT_EQ(help.out.rfind(std::string("Usage: korvanda-assets ") + verb, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("Exit codes"), std::string::npos) << verb;
    }
    EXPECT_NE(assets(f, {"texts", "import", "--help"}).out.find("texts import"), std::string::npos);
    EXPECT_NE(assets(f, {"palette", "--help"}).out.find("shifted right by 2"), std::string::npos);
    e2e::Run version = assets(f, {"--version"});
    EXPECT_EQ(version.out.rfind("korvanda-assets (KORVANDA) ", 0), 0u);
    // The folder is empty, so files such as x.obr do not exist. Code 2 instead of 1 shows that the
    // command line is judged before an input is opened. The 300 is beyond the largest index, 255.
    const std::vector<std::vector<std::string>> bad = {{},
                                                       {"draw"},
                                                       {"export"},
                                                       {"export", "--colour", "x.obr"},
                                                       {"import", "--transparent", "300", "a.png"},
                                                       {"texts"},
                                                       {"texts", "list"},
                                                       {"palette", "a.ssp"}};
    for (const auto& args : bad) {
        e2e::Run r = assets(f, args);
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    // None of the help, version or usage runs may leave a file behind.
    EXPECT_TRUE(fs::is_empty(f.path()));
}

}  // namespace
