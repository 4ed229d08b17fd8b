// The intro: "intro.ssv" with its picture folder INTRO, a slide show of about ten
// seconds that fades a studio title in and out, drives a car across a road at dusk
// and ends on the chrome title, with its sounds and its own music "intro.cmf".
#include <cmath>
#include <string>

#include "demo/generator/generator.h"
#include "demo/generator/scenery.h"
#include "formats/ssv.h"

namespace demo {

namespace {

using formats::ScriptCommand;
using formats::ScriptCommandKind;

// Later shapes paint over earlier ones, so the order is glow, title, subtitle, and last the thin
// rule at y 206 between the two texts.
Canvas studioPicture() {
    Canvas c(640, 400, rgb(0, 0, 0));
    // The distance to this ellipse is approximate: the normalised radius minus 1, times the
    // vertical half-axis of 80. It is true to the pixel straight above and below the centre, but
    // 10 pixels outside the right end it gives 4, so the edge is softer at the sides.
    c.fillShape(
        120, 120, 520, 280,
        [](float x, float y) {
            float dx = (x - 320) / 200, dy = (y - 200) / 80;
            return (std::sqrt(dx * dx + dy * dy) - 1) * 80;
        },
        solid(rgb(30, 24, 70)), 0.5f);
    TextStyle st;
    st.face = Face::SerifBold;
    st.size = 46;
    st.anchor = 1;
    st.spacing = 6;
    st.outline = 1.5f;
    drawText(c, "KORVANDA", 320, 150, st,
             verticalStops(160, 200, {{0.0f, rgb(255, 240, 170)}, {1.0f, rgb(255, 140, 30)}}));
    TextStyle sub;
    sub.face = Face::Sans;
    sub.size = 16;
    sub.anchor = 1;
    sub.spacing = 4;
    sub.outline = 0;
    drawText(c, "S O F T W A R E   U V Á D Í", 320, 214, sub, solid(rgb(160, 170, 210)));
    c.line(200, 206, 440, 206, 1.5f, solid(rgb(255, 140, 30)));
    return c;
}

// Painted from back to front: sky, stars, sun, hills, ground, road. The ground hides the lower
// part of the sun, so it has to come after it.
Canvas roadPicture() {
    Canvas c(640, 400);
    const float horizon = 230;
    c.fillRect(0, 0, 639, int(horizon),
               verticalStops(0, horizon,
                             {{0.0f, rgb(8, 10, 44)}, {0.55f, rgb(70, 30, 110)}, {1.0f, rgb(255, 140, 40)}}));
    // A fixed seed gives the same stars on every run.
    uint32_t seed = 11;
    for (int i = 0; i < 90; ++i) {
        auto next = [&] {
            // The multiplication wraps modulo 2^32. Dropping the low 8 bits leaves 24, which a
            // float holds exactly, so the result lies in 0..1 and never reaches 1.
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        float x = next() * 640, y = next() * 120, b = next();
        c.circle(x, y, 0.5f + 0.6f * b, solid(mix(rgb(140, 150, 220), rgb(255, 255, 255), b)), 0.5f + 0.5f * b);
    }
    c.circle(160, horizon - 10, 40, solid(rgb(255, 220, 110)), 0.9f);
    std::vector<std::pair<float, float>> hills = {{0, horizon}};
    // The two sines put the crest between 188 and 232; where it dips below the horizon at 230, the
    // ground drawn next covers it.
    for (int x = 0; x <= 640; x += 10)
        hills.push_back({float(x), horizon - 20 - 14 * std::sin(x / 55.0f) - 8 * std::sin(x / 23.0f)});
    hills.push_back({640, horizon});
    c.polygon(hills, solid(rgb(24, 10, 40)));
    c.fillRect(0, int(horizon), 639, 399, verticalStops(horizon, 400, {{0.0f, rgb(20, 8, 36)}, {1.0f, rgb(8, 4, 16)}}));
    c.fillRect(0, 300, 639, 380, verticalStops(300, 380, {{0.0f, rgb(50, 50, 60)}, {1.0f, rgb(20, 20, 28)}}));
    // Each 24-pixel period is 12 red and 12 white columns, as the ends are inclusive. The kerb
    // shares row 300 with the road and so must be drawn after it.
    for (int x = 0; x < 640; x += 24) {
        c.fillRect(x, 296, x + 11, 300, solid(rgb(240, 40, 30)));
        c.fillRect(x + 12, 296, x + 23, 300, solid(rgb(245, 245, 245)));
    }
    for (int x = 0; x < 640; x += 64) c.fillRect(x, 339, x + 32, 342, solid(rgb(255, 220, 80)));
    return c;
}

// The canvas starts with zero coverage, so pixels drawCar leaves alone stay transparent. The 0
// passed at export has to match the transparent(0) set in the script before this sprite is loaded.
Canvas carSprite() {
    Canvas c(300, 110, {}, 0.0f);
    drawCar(c, 2, 2, 296, rgb(230, 30, 30), rgb(120, 190, 255), 1.0f);
    return c;
}

// Exported with transparent index 250, which the script selects just before loading it. At 600
// pixels wide and placed at x 20, it is centred on the 640-pixel screen.
Canvas titleSprite() {
    Canvas c(600, 130, {}, 0.0f);
    TextStyle st;
    st.face = Face::SansBold;
    st.size = 82;
    st.anchor = 1;
    st.spacing = 3;
    st.outline = 3;
    st.shadow = 5;
    drawText(c, "KORVANDA", 300, -6, st, chrome(12, 70));
    TextStyle sub;
    sub.size = 22;
    sub.anchor = 1;
    sub.spacing = 5;
    sub.outline = 1.5f;
    sub.shadow = 2;
    drawText(c, "závodní simulátor", 300, 94, sub, solid(rgb(255, 230, 160)));
    return c;
}

// Builds the script by appending one command per call, so the order of calls is the order in the
// file. Fields a helper does not name keep their defaults.
struct Script {
    formats::VideoScript s;
    void add(ScriptCommand c) { s.commands.push_back(std::move(c)); }
    void palette(const std::string& name) { add({.kind = ScriptCommandKind::LoadPalette, .fileName = name}); }
    // Scales the three channels alike. The value is narrowed to 8 bits, so it must stay within
    // 0..255; 300 would turn into 44.
    void tint(int percent) {
        add({.kind = ScriptCommandKind::ColorPalette,
             .red = uint8_t(percent),
             .green = uint8_t(percent),
             .blue = uint8_t(percent)});
    }
    void show() { add({.kind = ScriptCommandKind::ShowPictures}); }
    void clear() { add({.kind = ScriptCommandKind::ClearPicture}); }
    void picture(const std::string& name, int x, int y) {
        add({.kind = ScriptCommandKind::LoadPicture, .fileName = name, .x = int16_t(x), .y = int16_t(y)});
    }
    // This and secondsPerFrame emit the same SetDelay command and differ in the field they fill.
    // One call serves the show() calls that follow it.
    void framesPerSecond(int speed) { add({.kind = ScriptCommandKind::SetDelay, .speed = uint16_t(speed)}); }
    void secondsPerFrame(int seconds) { add({.kind = ScriptCommandKind::SetDelay, .seconds = uint16_t(seconds)}); }
    void transparent(int colour) { add({.kind = ScriptCommandKind::ChangeColor, .colour = uint8_t(colour)}); }
    void loadSound(const std::string& name, int slot) {
        add({.kind = ScriptCommandKind::LoadSound, .fileName = name, .slot = uint8_t(slot)});
    }
    void playSound(int slot) { add({.kind = ScriptCommandKind::PlaySound, .slot = uint8_t(slot)}); }
};

}  // namespace

// The script refers to these exports by file name: a picture "studio" is loaded as "studio.obr",
// its palette as "studio.ssp". Rename both sides together.
void makeIntro(Output& out) {
    out.picture("INTRO", "studio", studioPicture(), PaletteId::IntroLogo, 0);
    out.picture("INTRO", "silnice", roadPicture(), PaletteId::IntroRoad, 0);
    out.picture("INTRO", "auto", carSprite(), PaletteId::IntroRoad, 0);
    out.picture("INTRO", "titul", titleSprite(), PaletteId::IntroRoad, 250);
    out.palette("INTRO", "studio", PaletteId::IntroLogo);
    out.palette("INTRO", "silnice", PaletteId::IntroRoad);
    out.file("INTRO/motor.wav", introEngineSound());
    out.file("INTRO/uder.wav", introHitSound());
    out.file("INTRO/intro.cmf", makeIntroMusic());

    Script sc;
    sc.s.directory = "INTRO";
    // The studio title fades in from black and out again.
    sc.palette("studio.ssp");
    // Darkens the palette before the first show, so the picture does not flash up at full
    // brightness ahead of the fade.
    sc.tint(0);
    sc.clear();
    sc.picture("studio.obr", 0, 0);
    sc.framesPerSecond(16);  // 3 ticks a frame
    sc.show();
    // The palette is reloaded before each tint, so 25, 50 and 75 percent are taken from the full
    // colours and not from the previous step.
    for (int p : {25, 50, 75}) {
        sc.palette("studio.ssp");
        sc.tint(p);
        sc.show();
    }
    sc.palette("studio.ssp");
    sc.secondsPerFrame(2);
    sc.show();
    sc.framesPerSecond(16);
    // Here nothing is reloaded, so the tints multiply: 60, 36, 22 and 13 percent of the original
    // brightness.
    for (int k = 0; k < 4; ++k) {
        sc.tint(60);
        sc.show();
    }
    // A car drives across the road at dusk.
    sc.loadSound("motor.wav", 10);
    sc.loadSound("uder.wav", 11);
    sc.clear();
    sc.palette("silnice.ssp");
    sc.transparent(0);
    sc.framesPerSecond(17);  // 2 ticks a frame
    // The road is loaded again for each frame to wipe out the car's last position. The 300-pixel
    // sprite moves from x -300, fully off the left edge, to 624 at k = 22. The engine starts at k
    // = 1, the first frame with part of the sprite on the screen.
    for (int k = 0; k <= 22; ++k) {
        if (k == 1) sc.playSound(10);
        sc.picture("silnice.obr", 0, 0);
        sc.picture("auto.obr", -300 + k * 42, 236);
        sc.show();
    }
    // The title, with a flash.
    sc.picture("silnice.obr", 0, 0);
    // Set after the road is loaded and before the title, whose empty pixels carry 250 instead of
    // the car's 0.
    sc.transparent(250);
    sc.picture("titul.obr", 20, 96);
    sc.playSound(11);
    // Over 100 percent brightens the picture for one frame; the palette reload below ends the
    // flash.
    sc.tint(160);
    sc.show();
    sc.palette("silnice.ssp");
    sc.secondsPerFrame(3);
    sc.show();
    sc.framesPerSecond(16);
    // Five multiplied steps of 55 percent leave about 5 percent of the brightness, so the cleared
    // picture after the loop completes the fade to black.
    for (int k = 0; k < 5; ++k) {
        sc.tint(55);
        sc.show();
    }
    sc.clear();
    sc.show();
    out.file("intro.ssv", formats::encodeVideoScript(sc.s));
}

}  // namespace demo
