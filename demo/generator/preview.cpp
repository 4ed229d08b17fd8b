// Screens put together from a finished demo folder the way the menus draw them
// (full size and 75 % items, transparent colours, anchors, the hint text in the font),
// written as PNG files to look at.
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "demo/generator/generator.h"
#include "formats/obr.h"
#include "formats/text_record.h"

namespace demo {

namespace {

// A file that cannot be opened gives an empty vector instead of an error, and palette() then
// changes no entry.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One indexed 640 x 400 screen that the drawing methods share. Pixels hold palette numbers until
// save() or crop() looks them up, so the palette loaded last colours the whole picture, including
// what was drawn before it.
struct Frame {
    std::vector<uint8_t> px = std::vector<uint8_t>(640 * 400, 0);
    formats::Palette pal{};
    // Held by reference: the caller's string has to outlive the Frame.
    const std::string& root;
    explicit Frame(const std::string& r) : root(r) {}

    void palette(const std::string& name) {
        auto bytes = readAll(root + "/" + name);
        // Three bytes make an entry. An incomplete last triple and anything after entry 255 are
        // ignored; a shorter file leaves the remaining entries of the previous palette in place.
        for (size_t i = 0; i + 2 < bytes.size() && i / 3 < 256; i += 3)
            pal[i / 3] = {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
    // Anchors are laid out like a numeric keypad: 7 puts the top left corner at (x, y), 5 the
    // middle, 3 the bottom right. `transparent` is the palette number that is left out, and a
    // picture that does not decode draws nothing.
    void picture(const std::string& name, int x, int y, int scalePercent, int anchor, int transparent) {
        auto bytes = readAll(root + "/" + name);
        auto img = formats::decodeObr(bytes);
        if (!img) return;
        double s = scalePercent / 100.0;
        // These are last column and row numbers, not counts, so anchor 3 puts the last column
        // exactly on x. At 75 %, a maxX of 139 gives w = 104.
        int w = int(std::nearbyint(img->header.maxX * s)), h = int(std::nearbyint(img->header.maxY * s));
        if (anchor == 8 || anchor == 5 || anchor == 2) x -= w / 2;
        if (anchor == 9 || anchor == 6 || anchor == 3) x -= w;
        if (anchor == 4 || anchor == 5 || anchor == 6) y -= h / 2;
        if (anchor == 1 || anchor == 2 || anchor == 3) y -= h;
        for (uint32_t i = 0; i < img->header.height(); ++i) {
            std::vector<uint8_t> row(img->row(i).begin(), img->row(i).end());
            // Shrinks the copied row in place, which works because j * s never passes j; the scale
            // must not exceed 100. At 75 % columns 0, 1, 2, 3 go to 0, 0, 1, 2, and the later one
            // wins.
            if (scalePercent != 100)
                for (size_t j = 0; j < row.size(); ++j) row[size_t(j * s)] = row[j];
            // Rows 0 and 1 also share a target line at 75 %. The second is drawn over the first,
            // which stays visible where the second is transparent.
            int ty = y + (scalePercent != 100 ? int(i * s) : int(i));
            // Cells of a shrunken row after this column still hold unscaled pixels and must not be
            // drawn.
            int last = scalePercent != 100 ? int(img->header.maxX * s) : int(img->header.maxX);
            for (int k = 0; k <= last; ++k) {
                int tx = x + k;
                if (ty < 0 || ty >= 400 || tx < 0 || tx >= 640 || row[k] == transparent) continue;
                px[size_t(ty) * 640 + tx] = row[k];
            }
        }
    }
    // Draws text record n with characters 9 pixels apart. Clipping covers the right and bottom
    // edges, so x and y must not be negative.
    void text(int n, int x, int y, int colour) {
        auto file = readAll(root + "/texty.def");
        auto font = formats::decodeObr(readAll(root + "/GRAFIKA/fontsvga.obr"));
        auto t = formats::readTextRecord(file, uint16_t(n), formats::TextVariant::Long);
        if (!t || !font) return;
        for (size_t i = 0; i < t->size(); ++i) {
            // Through uint8_t, because a plain char over 127 may be negative and would index
            // before the font sheet.
            int c = uint8_t((*t)[i]);
            for (int gy = 0; gy < 12; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    // The sheet holds 80 glyphs of 8 x 12 in a row: code 200 is in glyph row 2,
                    // column 40, so its pixels start at (320, 24).
                    int p = font->pixels[size_t((c / 80) * 12 + gy) * 640 + (c % 80) * 8 + gx];
                    int tx = x + gx + int(i) * 9, ty = y + gy;
                    if (p && tx < 640 && ty < 400) px[size_t(ty) * 640 + tx] = uint8_t((colour + p - 1) % 256);
                }
        }
    }
    // Fills a rectangle with both ends included. There is no clipping, and a pair given in
    // descending order draws nothing.
    void line(int x0, int y0, int x1, int y1, int colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) px[size_t(y) * 640 + x] = uint8_t(colour);
    }
    // Enlarges by repeating pixels: at zoom 5, output columns 0 to 4 all read column x0. The area
    // must lie within the frame.
    void crop(const std::string& path, int x0, int y0, int w, int h, int zoom) const {
        std::vector<uint8_t> rgbBytes;
        for (int y = 0; y < h * zoom; ++y)
            for (int x = 0; x < w * zoom; ++x) {
                auto e = pal[px[size_t(y0 + y / zoom) * 640 + x0 + x / zoom]];
                rgbBytes.insert(rgbBytes.end(), {e.red, e.green, e.blue});
            }
        writeFile(path, encodePng(w * zoom, h * zoom, rgbBytes));
    }
    // grey: as the video BIOS's grey-scale summing shows the palette.
    void save(const std::string& path, int zoom = 1, int height = 400, bool grey = false) const {
        std::vector<uint8_t> rgbBytes;
        for (int y = 0; y < height * zoom; ++y)
            for (int x = 0; x < 640 * zoom; ++x) {
                auto e = pal[px[size_t(y / zoom) * 640 + x / zoom]];
                if (grey) {
                    // The weights add up to 100 and the 50 rounds to nearest: white stays 255,
                    // pure red becomes 77.
                    auto g = uint8_t((30 * e.red + 59 * e.green + 11 * e.blue + 50) / 100);
                    e = {g, g, g};
                }
                rgbBytes.insert(rgbBytes.end(), {e.red, e.green, e.blue});
            }
        writeFile(path, encodePng(640 * zoom, height * zoom, rgbBytes));
    }
};

// The fixed pictures are drawn in list order, so later ones cover earlier ones; the items follow
// on top.
struct ScreenSpec {
    std::string palette;
    std::vector<std::tuple<std::string, int, int, int>> fixed;  // name, x, y, transparent
    std::vector<std::string> items;
    int itemTransparent;
};

const ScreenSpec kScreens[4] = {
    {"hlmenu.ssp",
     {{"korvmenu", 0, 0, 0}, {"lista", 0, 0, 252}, {"logo", 11, 15, 201}},
     {"start", "auta", "trasy", "volby", "konec"},
     252},
    {"auta.ssp",
     {{"autaback", 0, 0, 0}, {"alista", 0, 0, 0}, {"cars", 11, 15, 0}},
     {"jineauto", "showcast", "navrat"},
     0},
    {"trasy.ssp", {{"trasybck", 0, 0, 0}, {"tlista", 0, 0, 0}, {"trate", 11, 15, 0}}, {"jinatrat", "inform", "zpet"}, 0},
    {"setup.ssp",
     {{"nastavb", 0, 0, 0}, {"nlista", 0, 0, 253}, {"setup", 11, 15, 250}},
     {"volnobeh", "zvuky", "hudba", "spojit", "oktlac"},
     253},
};
// Text record numbers by screen and selected item; -1 means no hint and also fills up the rows of
// the screens with three items.
const int kHint[4][5] = {{5, 6, 7, 8, 9}, {10, 11, 4, -1, -1}, {12, 13, 4, -1, -1}, {0, 1, 2, 3, 4}};

void menuScreen(Frame& f, int screen, int selection, bool off, bool hint = true) {
    const ScreenSpec& s = kScreens[screen];
    // The frame is reused between screens, so the last one has to be wiped first.
    f.px.assign(640 * 400, 0);
    f.palette(s.palette);
    for (auto& [name, x, y, t] : s.fixed) f.picture("GRAFIKA/" + name + ".obr", x, y, 100, 7, t);
    // Anchor 4 centres each item on its line, 60 apart from y 125, so the full size selected item
    // and the 75 % ones stay aligned.
    for (size_t i = 0; i < s.items.size(); ++i)
        f.picture("GRAFIKA/" + s.items[i] + ".obr", int(i) == selection ? 9 : 10, 125 + 60 * int(i),
                  int(i) == selection ? 100 : 75, 4, s.itemTransparent);
    // The fifth option has no illustration, and the bound keeps it from indexing past the four
    // names.
    if (screen == 3 && selection < 4) {
        const char* pictures[] = {"motor", "sound", "music", "comm"};
        f.picture(std::string("GRAFIKA/") + pictures[selection] + ".obr", 630, 390, 100, 3, 253);
        if (off && (selection == 1 || selection == 2)) f.picture("GRAFIKA/offpol.obr", 590, 350, 100, 3, 0);
    }
    // The corner animation's lines in 100, one highlighted in 200.
    for (int n = 100; n >= 1; --n)
        if (n % 2 == 0) {
            // The length follows the logarithm: 92 pixels in the top row (n = 100), 74 in the
            // highlighted row 60 (n = 40), 14 in row 98.
            int len = int(std::nearbyint(std::log(double(n)) * 20));
            f.line(639 - len, 100 - n, 639, 100 - n, n == 40 ? 200 : 100);
        }
    if (hint && kHint[screen][selection] >= 0) f.text(kHint[screen][selection], 200, 115, 200);
}

}  // namespace

void writePreviews(const std::string& root, const std::string& out) {
    Frame f(root);
    const char* names[4] = {"main", "cars", "tracks", "options"};
    for (int screen = 0; screen < 4; ++screen)
        for (int sel = 0; sel < int(kScreens[screen].items.size()); ++sel)
            if (sel == 0 || screen == 3 || sel == 2) {
                menuScreen(f, screen, sel, true);
                f.save(out + "/" + names[screen] + "_" + std::to_string(sel) + ".png");
                // Grey is applied while saving, so the frame and its palette stay as they were.
                if (sel == 0) f.save(out + "/" + names[screen] + "_grey.png", 1, 400, true);
            }
    // The idle-speed screen with the value at 40.
    menuScreen(f, 3, 0, false, false);
    // The strips take the place of the hint line, which is why the screen was drawn without it.
    for (auto [name, x] : {std::pair{"behmene", 320}, std::pair{"behvices", 390}, std::pair{"serizok", 510}})
        f.picture(std::string("GRAFIKA/") + name + ".obr", x, 107, 100, 7, 200);
    f.picture("GRAFIKA/volnomot.obr", 370, 160, 100, 5, 200);
    // The needle stands one pixel further right per unit: value 40 is x 410.
    f.line(370 + 40, 143, 370 + 40, 179, 167);
    f.save(out + "/idle.png");
    // The help screen over the main menu, and the wait box.
    menuScreen(f, 0, 0, false);
    f.line(236, 190, 410, 190, 200);
    f.line(236, 210, 410, 210, 200);
    f.line(236, 190, 236, 210, 200);
    f.line(410, 190, 410, 210, 200);
    f.text(19, 240, 194, 200);
    f.save(out + "/wait.png");
    // Drawn over the wait box without a new menuScreen(), so pixels of 87 let that earlier picture
    // through.
    f.picture("GRAFIKA/helpback.obr", 0, 0, 100, 7, 87);
    for (int k = 0; k < 8; ++k) f.text(20 + k, 10, 20 * k, 200);
    for (int k = 0; k < 4; ++k) f.text(28 + k, 10, 180 + 20 * k, 200);
    for (int k = 0; k < 3; ++k) f.text(32 + k, 10, 280 + 20 * k, 200);
    f.text(35, 10, 360, 200);
    f.save(out + "/help.png");
    // The font, four times enlarged.
    f.px.assign(640 * 400, 0);
    f.palette("hlmenu.ssp");
    f.picture("GRAFIKA/fontsvga.obr", 0, 0, 100, 7, 0);
    // Gives font values 1, 2, 3 the shades 200, 201, 202, the same ones text() produces for colour
    // 200.
    for (auto& p : f.px)
        if (p) p = uint8_t(199 + p);
    // 48 lines are the four glyph rows that 256 codes need.
    f.save(out + "/font.png", 4, 48);
    f.crop(out + "/font_left.png", 0, 0, 320, 48, 5);
    f.crop(out + "/font_right.png", 320, 0, 320, 48, 5);
    // Intro frames.
    f.px.assign(640 * 400, 0);
    f.palette("INTRO/studio.ssp");
    f.picture("INTRO/studio.obr", 0, 0, 100, 7, 0);
    f.save(out + "/intro_1.png");
    f.palette("INTRO/silnice.ssp");
    f.picture("INTRO/silnice.obr", 0, 0, 100, 7, 0);
    f.picture("INTRO/auto.obr", 170, 236, 100, 7, 0);
    f.save(out + "/intro_2.png");
    // The road goes down again to cover the car of the previous frame, since nothing is cleared in
    // between.
    f.picture("INTRO/silnice.obr", 0, 0, 100, 7, 0);
    f.picture("INTRO/titul.obr", 20, 96, 100, 7, 250);
    f.save(out + "/intro_3.png");
    f.px.assign(640 * 400, 0);
    f.palette("standard.ssp");
    f.picture("kurzor.obr", 10, 10, 100, 7, 0);
    f.save(out + "/cursor.png", 4);
}

}  // namespace demo
