/*
 * Builds the 256-colour palettes of the demo's screens and lists the entries that pictures may be
 * drawn with. screenPalette() picks a set of colour ramps for a screen, and build() lays them out
 * around entries with fixed places. The order inside build() matters: fixed colours, shared ramps,
 * the screen's own ramps, mixes, then black for what is left. The two art lists depend on that
 * layout, one on the position of the shared ramps and the other on finding colours in the finished
 * Options palette.
 */
#include "demo/generator/palettes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "demo/generator/image.h"

namespace demo {

namespace {

// Ramps and the black filling step over these entries. 0, 251, 254 and 255 are missing from
// kNotArt, so pictures may still use them.
constexpr int kReserved[] = {0, 87, 100, 167, 185, 195, 200, 201, 202, 203, 250, 251, 252, 253, 254, 255};
// Entries left out of pictures: marks of transparency and the colours the code draws.
constexpr int kNotArt[] = {87, 100, 167, 185, 195, 200, 201, 202, 203, 250, 252, 253};

const Rgb kTextInk = rgb(255, 236, 150);
const Rgb kHintBackground = rgb(18, 24, 52);

struct Ramp {
    Rgb from;  // the colour after black (from black when from is black)
    Rgb top;
    int count;
};

Ramp fromBlack(Rgb top, int count) { return {rgb(0, 0, 0), top, count}; }
Ramp toward(Rgb from, Rgb top, int count) { return {from, top, count}; }

formats::PaletteEntry entry(Rgb c) {
    auto v = [](float x) { return uint8_t(std::clamp(int(std::lround(x)), 0, 255)); };
    return {v(c.r), v(c.g), v(c.b)};
}

// The light colours of the options screen's illustrations.
const std::vector<Rgb>& illustrationLights() {
    static const std::vector<Rgb> lights = {
        rgb(255, 255, 255), rgb(210, 215, 225), rgb(160, 165, 180), rgb(110, 115, 130), rgb(60, 62, 72),
        rgb(150, 215, 255), rgb(90, 160, 240),  rgb(40, 100, 210),  rgb(255, 150, 40),  rgb(255, 210, 80),
        rgb(255, 50, 40),   rgb(150, 20, 16),   rgb(90, 230, 90),   rgb(20, 20, 26),
    };
    return lights;
}

ScreenPalette build(Rgb animation, const std::vector<Ramp>& own, bool plateMixes = false) {
    ScreenPalette p;
    std::vector<bool> taken(256, false);
    auto put = [&](int i, Rgb c) {
        p.colours[i] = entry(c);
        taken[i] = true;
    };
    for (int i : kReserved) taken[i] = true;
    put(0, rgb(0, 0, 0));
    for (int i : {87, 250, 252, 253}) put(i, rgb(255, 0, 255));
    put(kAnimationColour, animation);
    put(kNeedleColour, rgb(255, 36, 24));
    put(kTextColour, kTextInk);
    put(kTextColour + 1, mix(kHintBackground, kTextInk, 0.62f));
    put(kTextColour + 2, mix(kHintBackground, kTextInk, 0.34f));
    put(kTextColour + 3, mix(kHintBackground, kTextInk, 0.16f));
    put(kTextColour - 15, rgb(74, 58, 18));   // lower shadow of a line in colour 200
    put(kTextColour - 5, rgb(156, 124, 46));  // right shadow
    put(kCursorOutline, rgb(12, 12, 16));
    put(kCursorGrey, rgb(168, 178, 196));
    put(kWhite, rgb(255, 255, 255));

    // Grey and navy go in before the screen's own ramps, so they land on the same entries
    // whichever ramps follow. commonArt() and illustrationArt() count on it.
    std::vector<Ramp> ramps = {fromBlack(rgb(255, 255, 255), kGreyCount), fromBlack(rgb(52, 70, 140), kNavyCount)};
    ramps.insert(ramps.end(), own.begin(), own.end());
    int next = 1;
    // Finds an entry without claiming it; put() does that, so a second call before put() would
    // return the same one. After 86 comes 88, as 87 is reserved.
    auto nextFree = [&] {
        while (next < 256 && taken[next]) ++next;
        // The 16 reserved entries leave at most 240. Standard's own ramps take 198 of them, and
        // grey and navy must fit into the rest.
        if (next >= 256) throw std::runtime_error("palette overfull");
        return next;
    };
    for (const Ramp& r : ramps) {
        bool black = r.from.r == 0 && r.from.g == 0 && r.from.b == 0;
        // Starting at 1 means that a ramp of 26 runs from 1/26 to 26/26 of the way: the start
        // colour gets no entry, and the last step is the top.
        for (int k = 1; k <= r.count; ++k) {
            Rgb c = black ? scale(r.top, float(k) / r.count) : mix(r.from, r.top, float(k) / r.count);
            put(nextFree(), c);
        }
    }
    if (plateMixes) {
        formats::PaletteEntry plate = p.colours[kPlateIndex];
        Rgb b = rgb(plate.red, plate.green, plate.blue);
        for (Rgb light : illustrationLights()) put(nextFree(), light);
        // In 320 x 200 two picture rows fall on one screen row, and the second mixes
        // with the first one's mix: 15 : 1.
        for (float share : {0.75f, 0.9375f})
            for (Rgb light : illustrationLights()) {
                // Rounded like the stored light. With 20 in the plate and 220 in the light, the
                // first row gives 0.25 * 20 + 0.75 * 220 = 170 and the second 0.25 * 170 + 0.75 *
                // 220 = 207.5, which is the share of 0.9375.
                formats::PaletteEntry l = entry(light);
                put(nextFree(), mix(b, rgb(l.red, l.green, l.blue), share));
            }
    }
    // Left-over entries repeat black, so that pictures with 0 as their transparent
    // colour still have a black.
    for (int i = 0; i < 256; ++i)
        if (!taken[i]) put(i, rgb(0, 0, 0));
    for (int i = 0; i < 256; ++i)
        if (std::find(std::begin(kNotArt), std::end(kNotArt), i) == std::end(kNotArt)) p.art.push_back(i);
    return p;
}

const Rgb kSky = rgb(130, 200, 255);
const Rgb kBlue = rgb(60, 110, 255);
const Rgb kOrange = rgb(255, 140, 30);
const Rgb kGold = rgb(255, 225, 80);
const Rgb kRed = rgb(240, 36, 30);
const Rgb kPink = rgb(235, 60, 140);
const Rgb kViolet = rgb(120, 60, 220);
const Rgb kGreen = rgb(60, 220, 80);
const Rgb kTeal = rgb(40, 200, 180);

}  // namespace

// These entries hold the same colours in each palette that build() makes, so a picture limited to
// them looks the same on different screens.
std::vector<int> commonArt() {
    std::vector<int> out = {0};
    for (int i = kGreyFirst; i < kNavyFirst + kNavyCount; ++i) out.push_back(i);
    out.push_back(kCursorOutline);
    out.push_back(kCursorGrey);
    out.push_back(kWhite);
    return out;
}

std::vector<int> illustrationArt() {
    const auto& pal = screenPalette(PaletteId::Options).colours;
    std::vector<int> out;
    for (int i = kNavyFirst; i < kNavyFirst + kNavyCount; ++i) out.push_back(i);
    // One entry for each light, in the order of the lights. The first match wins, which may be a
    // ramp's entry of the same colour. A match exists because build() stores the lights in this
    // palette through the same entry() rounding.
    for (Rgb light : illustrationLights())
        for (int i = 0; i < 256; ++i)
            if (pal[i] == entry(light)) {
                out.push_back(i);
                break;
            }
    return out;
}

const ScreenPalette& screenPalette(PaletteId id) {
    // A map keeps its elements in place when others are added, so references handed out earlier
    // stay valid. A new id needs a case below, or a palette that was never built gets cached.
    static std::map<PaletteId, ScreenPalette> cache;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    ScreenPalette p;
    switch (id) {
    case PaletteId::Standard:
        p = build(rgb(80, 120, 220),
                  {fromBlack(kBlue, 26), fromBlack(kRed, 26), fromBlack(kGreen, 26), fromBlack(kGold, 26),
                   fromBlack(kSky, 26), fromBlack(kOrange, 26), fromBlack(kViolet, 22), fromBlack(kTeal, 20)});
        break;
    case PaletteId::MainMenu:
    case PaletteId::IntroLogo:
    case PaletteId::IntroRoad:
        p = build(rgb(60, 110, 230),
                  {fromBlack(kBlue, 26), fromBlack(kSky, 26), fromBlack(kOrange, 26), fromBlack(kPink, 24),
                   fromBlack(kGold, 26), fromBlack(kViolet, 22), fromBlack(kRed, 24),
                   toward(kSky, rgb(255, 255, 255), 10), toward(kOrange, rgb(255, 240, 200), 8)});
        break;
    case PaletteId::Cars:
        p = build(rgb(200, 40, 30),
                  {fromBlack(kRed, 26), fromBlack(rgb(90, 140, 255), 26), fromBlack(kSky, 26), fromBlack(kOrange, 26),
                   fromBlack(kGold, 26), fromBlack(rgb(220, 190, 160), 24), toward(kSky, rgb(255, 255, 255), 10),
                   toward(kRed, rgb(255, 210, 200), 10), fromBlack(kViolet, 20)});
        break;
    case PaletteId::Tracks:
        p = build(rgb(40, 170, 90), {fromBlack(kGreen, 26), fromBlack(kTeal, 26), fromBlack(rgb(170, 205, 60), 24),
                                     fromBlack(rgb(235, 210, 140), 24), fromBlack(rgb(150, 165, 190), 20),
                                     fromBlack(kRed, 24), fromBlack(kGold, 26), fromBlack(kSky, 26)});
        break;
    case PaletteId::Options:
        // Besides its 146 ramp entries this palette holds the 14 lights and two mixes of each, 42
        // more, so it has little room for longer ramps.
        p = build(rgb(60, 140, 230),
                  {fromBlack(rgb(100, 180, 255), 26), fromBlack(rgb(50, 90, 255), 26), fromBlack(kOrange, 22),
                   fromBlack(kGreen, 22), fromBlack(kRed, 22), fromBlack(kGold, 20),
                   toward(kSky, rgb(255, 255, 255), 8)},
                  true);
        break;
    }
    return cache.emplace(id, std::move(p)).first->second;
}

}  // namespace demo
