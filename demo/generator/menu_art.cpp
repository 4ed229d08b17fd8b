// The menu pictures of "GRAFIKA", the cursor and the menu palettes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/generator/generator.h"
#include "demo/generator/scenery.h"

namespace demo {

namespace {

// A small deterministic generator for stars, noise and sparkle.
struct Lcg {
    uint32_t s;
    // The seed fixes the whole sequence. A star in mainBackground takes three draws (x, y,
    // brightness), so one more draw per star would move all the stars after the first.
    explicit Lcg(uint32_t seed) : s(seed) {}
    // Advances the state modulo 2^32 and returns its top 24 bits as a fraction from 0 up to, but
    // not including, 1.
    float next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
};

// Keeps no state: the same lattice point and seed give the same value, which lets neighbouring
// cells in valueNoise agree on their shared corners. Negative coordinates wrap to unsigned. The
// result runs from 0 to 1, both included.
float hashNoise(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the hashed values of the four lattice points around (x, y).
float valueNoise(float x, float y, uint32_t seed) {
    // floor, not a plain cast, keeps the fractions in 0..1 for negative coordinates too: -0.25
    // gives cell -1 and fraction 0.75.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // An easing curve with zero slope at 0 and 1, so the noise shows no creases at cell borders.
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    float c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    // Bilinear blend of the corners: fractions 0, 0 give a, and 1, 1 add up to d.
    return a + (b - a) * s(fx) + (c - a) * s(fy) + (a - b - c + d) * s(fx) * s(fy);
}

// Sums four layers, each at twice the frequency and half the strength of the one before. The
// weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, which is the upper limit of the result;
// callers rely on that bound. A different seed per layer keeps their lattices unrelated.
float fractal(float x, float y, uint32_t seed) {
    float v = 0, amp = 0.5f, f = 1;
    for (int o = 0; o < 4; ++o, amp *= 0.5f, f *= 2) v += amp * valueNoise(x * f, y * f, seed + o);
    return v;
}

// Each theme goes to its screen's bar, title and items alike, which keeps them in one colour
// scheme. The values are positional and must follow the field order of Theme.
const Theme kMainTheme = {rgb(20, 26, 80), rgb(50, 80, 190), rgb(130, 200, 255), rgb(255, 140, 30)};
const Theme kCarsTheme = {rgb(70, 8, 6), rgb(170, 24, 18), rgb(255, 200, 190), rgb(220, 30, 24)};
const Theme kTracksTheme = {rgb(6, 50, 24), rgb(30, 140, 70), rgb(200, 240, 120), rgb(240, 40, 30)};
const Theme kOptionsTheme = {rgb(10, 24, 90), rgb(40, 100, 200), rgb(150, 215, 255), rgb(255, 150, 40)};

void smallText(Canvas& c, const std::string& text, float x, float y, float size, Rgb colour, int anchor = 0,
               Face face = Face::SansBold) {
    // The y handed on is the top of the text box, so callers that want a label centred on a point
    // subtract about half its height themselves, such as 7 for size 11.
    TextStyle st;
    st.face = face;
    st.size = size;
    st.outline = 1.0f;
    st.anchor = anchor;
    drawText(c, text, x, y, st, solid(colour));
}

// ---------------------------------------------------------------- main menu

Canvas mainBackground() {
    Canvas c(640, 400);
    const float horizon = 262;
    c.fillRect(0, 0, 639, int(horizon),
               verticalStops(0, horizon,
                             {{0.0f, rgb(4, 6, 30)},
                              {0.45f, rgb(36, 20, 96)},
                              {0.78f, rgb(190, 44, 120)},
                              {1.0f, rgb(255, 150, 40)}}));
    // The stars stay in the top 150 rows, clear of the sun and the sky-coloured bands cut into it
    // further down.
    Lcg rnd(7);
    for (int i = 0; i < 140; ++i) {
        float x = rnd.next() * 640, y = rnd.next() * 150, b = rnd.next();
        c.circle(x, y, 0.5f + b * 0.7f, solid(mix(rgb(120, 140, 220), rgb(255, 255, 255), b)), 0.5f + 0.5f * b);
    }
    // A setting sun with the bands of the era.
    c.circle(450, horizon, 92,
             verticalStops(horizon - 92, horizon,
                           {{0.0f, rgb(255, 240, 110)}, {0.6f, rgb(255, 150, 40)}, {1.0f, rgb(240, 60, 110)}}));
    // Cuts seven gaps into the sun, thinner towards the top: k = 0 fills rows 254 to 257, k = 6
    // just row 197.
    for (int k = 0; k < 7; ++k) {
        float y = horizon - 8 - k * 9.5f;
        // The strips are wider than the sun, so they are painted with the sky's own gradient over
        // its full height and vanish outside the disc. These stops must stay equal to those of the
        // sky fill above.
        c.fillRect(340, int(y), 560, int(y + 3.5f - k * 0.45f), [&](float, float yy) {
            return verticalStops(0, horizon,
                                 {{0.0f, rgb(4, 6, 30)},
                                  {0.45f, rgb(36, 20, 96)},
                                  {0.78f, rgb(190, 44, 120)},
                                  {1.0f, rgb(255, 150, 40)}})(0, yy);
        });
    }
    // Mountains.
    std::vector<std::pair<float, float>> ridge = {{0, horizon}};
    // With fractal at most 0.9375 and the sine factor at most 1, the ridge rises no more than 18 +
    // 34 * 0.9375, just under 50 pixels. The gradient below starts at horizon - 50 for that
    // reason.
    for (int x = 0; x <= 640; x += 8)
        ridge.push_back(
            {float(x), horizon - 18 - 34 * fractal(x / 90.0f, 0.5f, 3) * (0.6f + 0.4f * std::sin(x / 70.0f))});
    ridge.push_back({640, horizon});
    c.polygon(ridge, verticalStops(horizon - 50, horizon, {{0.0f, rgb(60, 20, 90)}, {1.0f, rgb(20, 8, 40)}}));
    std::vector<std::pair<float, float>> near = {{0, horizon}};
    // A lower and darker range, at most 19 pixels high, drawn after the ridge so that it stands in
    // front of it.
    for (int x = 0; x <= 640; x += 8) near.push_back({float(x), horizon - 4 - 16 * fractal(x / 60.0f, 3.5f, 9)});
    near.push_back({640, horizon});
    c.polygon(near, solid(rgb(14, 6, 30)));
    // Ground with a perspective grid.
    c.fillRect(0, int(horizon), 639, 399,
               verticalStops(horizon, 400, {{0.0f, rgb(20, 6, 40)}, {1.0f, rgb(40, 10, 60)}}));
    // Dividing by 14 - k makes the gaps grow towards the viewer: y is 271 for k = 1, 301 for k =
    // 11, 320.5 for k = 12 and 379 for k = 13. The road painted later covers that last line.
    for (int k = 1; k < 14; ++k) {
        float y = horizon + 130.0f / (14 - k) * 0.9f;
        if (y > 399) break;
        c.line(0, y, 640, y, 1.2f, solid(rgb(235, 60, 140)), std::min(1.0f, 0.3f + k * 0.05f));
    }
    // The lines fan out from below the sun's centre at x 450, 10 pixels apart at the horizon and
    // 150 at the bottom edge.
    for (int k = -12; k <= 12; ++k)
        c.line(450 + k * 10.0f, horizon, 450 + k * 150.0f, 400, 1.2f, solid(rgb(235, 60, 140)), 0.55f);
    // The road across the front and a car on it.
    c.fillRect(0, 336, 639, 384, verticalStops(336, 384, {{0.0f, rgb(40, 40, 50)}, {1.0f, rgb(18, 18, 24)}}));
    // The kerbs on the two sides of the road have opposite phase: where the upper one is red, the
    // lower one is white.
    for (int x = 0; x < 640; x += 24) {
        c.fillRect(x, 332, x + 11, 336, solid(rgb(240, 40, 30)));
        c.fillRect(x + 12, 332, x + 23, 336, solid(rgb(245, 245, 245)));
        c.fillRect(x, 384, x + 11, 387, solid(rgb(245, 245, 245)));
        c.fillRect(x + 12, 384, x + 23, 387, solid(rgb(240, 40, 30)));
    }
    for (int x = 10; x < 640; x += 48) c.fillRect(x, 359, x + 24, 361, solid(rgb(255, 220, 80)));
    // Speed lines behind the car: each starts 6 pixels further right and 7 lower than the last,
    // fading from 0.5 to 0.2 opacity.
    for (int k = 0; k < 6; ++k)
        c.line(540 + k * 6.0f, 300 + k * 7.0f, 639, 300 + k * 7.0f, 1.5f, solid(rgb(130, 200, 255)), 0.5f - k * 0.06f);
    drawCar(c, 250, 262, 300, rgb(230, 30, 30), rgb(120, 190, 255), 1.0f);
    smallText(c, "Demo verze 1.0", 632, 386, 10, rgb(200, 200, 220), 2, Face::Sans);
    return c;
}

// ---------------------------------------------------------------- cars

Canvas carsBackground() {
    Canvas c(640, 400);
    c.fillRect(0, 0, 639, 270, verticalStops(0, 270, {{0.0f, rgb(12, 2, 2)}, {1.0f, rgb(96, 14, 10)}}));
    for (int x = 200; x < 640; x += 88) c.fillRect(x, 0, x + 1, 270, solid(rgb(30, 4, 4)));
    c.fillRect(0, 270, 639, 399, verticalStops(270, 400, {{0.0f, rgb(54, 50, 58)}, {1.0f, rgb(8, 8, 12)}}));
    // The square of k spreads the floor lines as they come nearer: k = 0 lies at 270, k = 4 at
    // 302.5 and k = 8 at 400, the lower end of the picture.
    for (int k = 0; k < 9; ++k) {
        float y = 270 + 130.0f * (k * k) / 64.0f;
        c.line(0, y, 640, y, 1, solid(rgb(90, 90, 100)), 0.3f);
    }
    for (int k = -8; k <= 8; ++k)
        c.line(420 + k * 30.0f, 270, 420 + k * 110.0f, 400, 1, solid(rgb(90, 90, 100)), 0.25f);
    // Spotlights from the ceiling and their pools on the floor.
    for (float sx : {330.0f, 510.0f}) {
        // Each cone widens from 20 pixels at the ceiling to 240 at the floor. At the floor the two
        // overlap between x 390 and 450, where the light is laid on twice.
        c.polygon({{sx - 10, 0}, {sx + 10, 0}, {sx + 120, 335}, {sx - 120, 335}}, solid(rgb(255, 230, 190)), 0.12f);
        c.circle(sx, 4, 10, solid(rgb(255, 250, 230)));
    }
    // An ellipse with half-axes 210 and 28 around (420, 336). The box has to enclose it with room
    // for the soft edge; the shape itself spans x 210 to 630 and y 308 to 364. The car is drawn
    // afterwards and stands on top of it.
    c.fillShape(
        200, 300, 639, 370,
        [](float x, float y) {
            float dx = (x - 420) / 210, dy = (y - 336) / 28;
            return (std::sqrt(dx * dx + dy * dy) - 1) * 28;
        },
        solid(rgb(220, 190, 160)), 0.35f);
    drawCar(c, 235, 218, 370, rgb(225, 28, 24), rgb(120, 190, 255));
    smallText(c, "KORVANDA GT", 420, 362, 14, rgb(220, 190, 160), 1);
    smallText(c, "3,0 V6  -  210 kW  -  265 km/h", 420, 380, 11, rgb(200, 200, 210), 1, Face::Sans);
    return c;
}

// ---------------------------------------------------------------- tracks

// The circuit of the map: a closed curve around (420, 270).
std::pair<float, float> circuitPoint(float t) {
    // t counts laps. The angle enters each sine and cosine as a whole multiple, so t = 0 and t = 1
    // give the same point and the curve closes; values above 1 just continue into the next lap.
    float a = t * 6.2831853f;
    // The radius factor stays between 0.74 and 1.26, so the track keeps clear of its centre.
    float r = 1 + 0.16f * std::sin(2 * a + 0.6f) + 0.10f * std::sin(3 * a + 1.9f);
    return {405 + 158 * r * std::cos(a), 262 + 90 * r * std::sin(a) + 12 * std::sin(4 * a)};
}

Canvas tracksBackground() {
    Canvas c(640, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            // Height from the noise, sampled so that one cell of the coarsest layer is 140 pixels
            // wide. It selects one of three colour ramps, and each mix is given the position
            // inside its own band: h = 0.49 is halfway through the green one.
            float h = fractal(x / 140.0f, y / 140.0f, 21);
            Rgb col = h < 0.36f ? mix(rgb(20, 90, 100), rgb(40, 150, 160), h / 0.36f)
                    : h < 0.62f ? mix(rgb(20, 90, 34), rgb(110, 150, 40), (h - 0.36f) / 0.26f)
                                : mix(rgb(130, 150, 50), rgb(220, 200, 130), (h - 0.62f) / 0.38f);
            // Draws contour lines by darkening the start of each 1/14 step of height. For h = 0.5
            // the product is 7.0, so f is 0 and the pixel is darkened; for h = 0.53 it is 7.42 and
            // the colour stays.
            float f = h * 14 - std::floor(h * 14);
            if (f < 0.08f) col = scale(col, 0.55f);
            c.at(x, y) = col;
        }
    for (int x = 0; x < 640; x += 40) c.line(float(x), 0, float(x), 400, 1, solid(rgb(220, 230, 200)), 0.18f);
    for (int y = 0; y < 400; y += 40) c.line(0, float(y), 640, float(y), 1, solid(rgb(220, 230, 200)), 0.18f);
    const int steps = 360;
    // The passes are the outer loop so that each layer is complete before the narrower one covers
    // it. Drawn segment by segment, the 18-pixel kerb of one piece would overlap the 13-pixel road
    // of the piece before. About 2.5 pixels of kerb remain visible on either side.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < steps; ++i) {
            auto [x0, y0] = circuitPoint(float(i) / steps);
            auto [x1, y1] = circuitPoint(float(i + 1) / steps);
            // Stripes are 4 segments long. The 360 segments make 90 stripes, an even number, so
            // the colours still alternate where the loop closes.
            if (pass == 0) c.line(x0, y0, x1, y1, 18, solid((i / 4) % 2 ? rgb(240, 40, 30) : rgb(245, 245, 245)));
            if (pass == 1) c.line(x0, y0, x1, y1, 13, solid(rgb(70, 75, 90)));
            // Centre dashes of 3 segments with gaps of 3; 120 groups are again even, so the rhythm
            // holds across the join.
            if (pass == 2 && (i / 3) % 2) c.line(x0, y0, x1, y1, 1.2f, solid(rgb(235, 235, 235)), 0.8f);
        }
    // Start and finish line.
    auto [sx, sy] = circuitPoint(0.25f);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 2; ++j)
            c.fillRect(int(sx - 8 + k * 4), int(sy - 4 + j * 4), int(sx - 5 + k * 4), int(sy - 1 + j * 4),
                       solid((k + j) % 2 ? rgb(10, 10, 10) : rgb(250, 250, 250)));
    smallText(c, "START / CÍL", sx, sy + 14, 12, rgb(255, 255, 255), 1);
    const char* corners[] = {"1", "2", "3", "4", "5", "6"};
    // The labels sit at t = 0.35 to 1.05 in steps of 0.14, which leaves the start line at 0.25
    // free. The last one wraps round to 0.05.
    for (int k = 0; k < 6; ++k) {
        auto [x, y] = circuitPoint(0.35f + k * 0.14f);
        // The direction from the centre used by circuitPoint, reduced to unit length, pushes the
        // label off the track: 24 pixels sideways, 20 vertically. Change this centre together with
        // the one in circuitPoint.
        float dx = x - 405, dy = y - 262, len = std::hypot(dx, dy);
        float lx = x + dx / len * 24, ly = y + dy / len * 20;
        c.circle(lx, ly, 8, solid(rgb(255, 220, 60)));
        c.ring(lx, ly, 8, 1.5f, solid(rgb(20, 20, 20)));
        smallText(c, corners[k], lx, ly - 7, 11, rgb(20, 20, 20), 1);
    }
    smallText(c, "Okruh Korvanda  -  4,2 km", 632, 382, 12, rgb(255, 255, 255), 2);
    c.circle(610, 170, 16, solid(rgb(10, 30, 20)), 0.6f);
    c.polygon({{610, 152}, {616, 170}, {610, 166}, {604, 170}}, solid(rgb(255, 255, 255)));
    smallText(c, "S", 610, 186, 11, rgb(255, 255, 255), 1);
    return c;
}

// ---------------------------------------------------------------- options

Canvas optionsBackground() {
    Canvas c(640, 400, rgb(8, 20, 64));
    c.fillRect(0, 0, 639, 399, verticalStops(0, 400, {{0.0f, rgb(6, 14, 50)}, {1.0f, rgb(12, 30, 90)}}));
    // Every fifth line, at multiples of 80, is drawn stronger, as on graph paper.
    for (int x = 0; x < 640; x += 16)
        c.line(float(x), 0, float(x), 400, 1, solid(rgb(100, 180, 255)), x % 80 ? 0.10f : 0.28f);
    for (int y = 0; y < 400; y += 16)
        c.line(0, float(y), 640, float(y), 1, solid(rgb(100, 180, 255)), y % 80 ? 0.10f : 0.28f);
    // A faint technical drawing: a wheel with dimensions.
    Rgb ink = rgb(150, 215, 255);
    c.ring(300, 290, 70, 1.5f, solid(ink), 0.5f);
    c.ring(300, 290, 44, 1.2f, solid(ink), 0.5f);
    // Ten spokes between radius 16 and 44; the step of 0.6283 is a tenth of a full turn.
    for (int k = 0; k < 10; ++k) {
        float a = k * 0.6283f;
        c.line(300 + std::cos(a) * 16, 290 + std::sin(a) * 16, 300 + std::cos(a) * 44, 290 + std::sin(a) * 44, 1,
               solid(ink), 0.4f);
    }
    c.line(222, 210, 222, 370, 1, solid(ink), 0.5f);
    c.line(230, 220, 370, 220, 1, solid(ink), 0.5f);
    smallText(c, "R 355", 300, 202, 10, ink, 1, Face::Sans);
    smallText(c, "1:10", 232, 360, 10, ink, 0, Face::Sans);
    smallText(c, "Korvanda  -  nastavení vozu a programu", 376, 388, 10, rgb(150, 215, 255), 2, Face::Sans);
    // The frame of the plate under the illustrations (the plate itself is put in
    // after the reduction, in one exact colour).
    c.roundFrame(381, 201, 645, 405, 8, 4,
                 verticalStops(201, 400, {{0.0f, rgb(150, 215, 255)}, {1.0f, rgb(40, 100, 210)}}));
    return c;
}

// Gives the four option illustrations their common background. Coverage outside the rounded
// corners stays zero, and the reduction in makeMenuPictures turns that into index 253.
Canvas illustrationFrame(const Theme& t) {
    Canvas c(240, 180, {}, 0.0f);
    c.roundRect(0, 0, 240, 180, 12, solid(rgb(4, 8, 24)));
    c.roundRect(2, 2, 238, 178, 10, verticalStops(2, 178, {{0.0f, rgb(20, 40, 110)}, {1.0f, rgb(6, 12, 40)}}));
    c.roundFrame(2, 2, 238, 178, 10, 2, solid(t.light));
    return c;
}

Canvas motorPicture() {
    Canvas c = illustrationFrame(kOptionsTheme);
    float cx = 120, cy = 98, r = 70;
    c.circle(cx, cy, r + 4, solid(rgb(200, 205, 220)));
    c.circle(cx, cy, r, verticalStops(cy - r, cy + r, {{0.0f, rgb(30, 30, 40)}, {1.0f, rgb(6, 6, 10)}}));
    // 41 marks over three quarters of a turn, from the lower left over the top to the lower right,
    // since y grows downwards. Every fifth is long and numbered, giving 0 to 8; from k = 30, the
    // 6, they are red.
    for (int k = 0; k <= 40; ++k) {
        float a = 3.14159f * (0.75f + k * 1.5f / 40);
        bool big = k % 5 == 0;
        Rgb col = k >= 30 ? rgb(255, 50, 40) : rgb(240, 240, 250);
        c.line(cx + std::cos(a) * (r - (big ? 14 : 8)), cy + std::sin(a) * (r - (big ? 14 : 8)),
               cx + std::cos(a) * (r - 3), cy + std::sin(a) * (r - 3), big ? 2.2f : 1.2f, solid(col));
        if (big)
            smallText(c, std::to_string(k / 5), cx + std::cos(a) * (r - 26), cy + std::sin(a) * (r - 26) - 7, 12, col,
                      1);
    }
    smallText(c, "ot/min x1000", cx, cy - 30, 10, rgb(200, 200, 210), 1, Face::Sans);
    // The needle uses the angle formula of the marks with k = 9, and five marks make one thousand,
    // so it points at 1.8, or 1800 revolutions.
    float a = 3.14159f * (0.75f + 9 * 1.5f / 40);
    c.line(cx, cy, cx + std::cos(a) * (r - 10), cy + std::sin(a) * (r - 10), 3.5f, solid(rgb(255, 150, 30)));
    c.circle(cx, cy, 7, solid(rgb(200, 205, 220)));
    smallText(c, "VOLNOBĚH", cx, 152, 14, rgb(255, 255, 255), 1);
    return c;
}

Canvas soundPicture() {
    Canvas c = illustrationFrame(kOptionsTheme);
    drawIcon(c, Icon::Speaker, 112, 80, 120, kOptionsTheme);
    smallText(c, "ZVUKOVÉ EFEKTY", 120, 152, 14, rgb(255, 255, 255), 1);
    return c;
}

Canvas musicPicture() {
    Canvas c = illustrationFrame(kOptionsTheme);
    for (int k = 0; k < 5; ++k) c.line(20, 40 + k * 16.0f, 220, 40 + k * 16.0f, 1.5f, solid(rgb(150, 215, 255)), 0.8f);
    drawIcon(c, Icon::Note, 90, 82, 90, kOptionsTheme);
    drawIcon(c, Icon::Note, 170, 70, 60, kOptionsTheme);
    smallText(c, "HUDBA", 120, 152, 14, rgb(255, 255, 255), 1);
    return c;
}

Canvas commPicture() {
    Canvas c = illustrationFrame(kOptionsTheme);
    // Both computers are drawn relative to their centre x, so they stay identical.
    for (float x : {58.0f, 182.0f}) {
        c.roundRect(x - 38, 26, x + 38, 86, 4, solid(rgb(210, 210, 200)));
        c.roundRect(x - 31, 32, x + 31, 78, 3,
                    verticalStops(32, 78, {{0.0f, rgb(40, 110, 220)}, {1.0f, rgb(10, 30, 90)}}));
        for (int k = 0; k < 3; ++k)
            c.line(x - 24, 42 + k * 9.0f, x + 10 - k * 8.0f, 42 + k * 9.0f, 2, solid(rgb(150, 255, 150)));
        c.roundRect(x - 44, 96, x + 44, 116, 3, solid(rgb(190, 190, 180)));
        c.roundRect(x - 14, 86, x + 14, 96, 1, solid(rgb(150, 150, 140)));
    }
    std::vector<std::pair<float, float>> cable;
    // The cable is half a sine wave: both ends lie at y 106, just inside the lower boxes, and the
    // middle sags to 128.
    for (int k = 0; k <= 20; ++k) {
        float t = k / 20.0f;
        cable.push_back({100 + t * 40, 106 + 22 * std::sin(t * 3.14159f)});
    }
    // Joins neighbouring points, 20 segments for 21 points. Writing k + 1 < size() avoids size() -
    // 1, which would wrap for an empty list.
    for (size_t k = 0; k + 1 < cable.size(); ++k)
        c.line(cable[k].first, cable[k].second, cable[k + 1].first, cable[k + 1].second, 3, solid(rgb(255, 150, 40)));
    smallText(c, "COM1", 58, 118, 10, rgb(255, 255, 255), 1);
    smallText(c, "COM2", 182, 118, 10, rgb(255, 255, 255), 1);
    smallText(c, "SÉRIOVÉ SPOJENÍ", 120, 152, 14, rgb(255, 255, 255), 1);
    return c;
}

Canvas offPicture() {
    Canvas c(130, 44, {}, 0.0f);
    c.roundRect(0, 0, 130, 44, 6, solid(rgb(40, 4, 4)));
    c.roundRect(3, 3, 127, 41, 4, verticalStops(3, 41, {{0.0f, rgb(255, 60, 50)}, {1.0f, rgb(150, 10, 8)}}));
    c.roundFrame(6, 6, 124, 38, 3, 1.5f, solid(rgb(255, 220, 210)));
    TextStyle st;
    st.size = 20;
    st.anchor = 1;
    st.spacing = 1.5f;
    st.outline = 1.2f;
    drawText(c, "VYPNUTO", 65, 8, st, solid(rgb(255, 255, 255)));
    return c;
}

// Draws the normal and the pressed state from the same geometry, so the two pictures can replace
// each other in place.
Canvas button(int w, int h, bool pressed, const std::string& label, bool symbol) {
    Canvas c(w, h, {}, 0.0f);
    Rgb lightEdge = rgb(230, 240, 255), darkEdge = rgb(20, 30, 70);
    c.roundRect(0, 0, float(w), float(h), 5, solid(rgb(4, 6, 16)));
    c.roundRect(1, 1, w - 1.0f, h - 1.0f, 4, solid(pressed ? darkEdge : lightEdge));
    // Starting 2 pixels further in than the rectangle before, this one leaves that colour visible
    // at the top and left. The face drawn next stops 2 pixels short at the right and bottom, where
    // this colour remains. Swapping the two colours makes the button look pushed in.
    c.roundRect(3, 3, w - 1.0f, h - 1.0f, 4, solid(pressed ? lightEdge : darkEdge));
    // The stops are spelled out as vectors because a conditional expression cannot choose between
    // bare brace lists.
    c.roundRect(3, 3, w - 3.0f, h - 3.0f, 3,
                verticalStops(
                    3, h - 3.0f,
                    pressed ? std::vector<std::pair<float, Rgb>>{{0.0f, rgb(20, 50, 130)}, {1.0f, rgb(50, 110, 220)}}
                            : std::vector<std::pair<float, Rgb>>{{0.0f, rgb(70, 140, 240)}, {1.0f, rgb(20, 50, 140)}}));
    // A pressed button also moves its label one pixel down and right.
    float off = pressed ? 1.0f : 0.0f;
    Rgb ink = rgb(255, 255, 255);
    // Symbols are drawn as bars instead of text. The horizontal bar is common to both; a label of
    // "+" adds the vertical one, and other labels give a minus.
    if (symbol) {
        float cx = w / 2.0f + off, cy = h / 2.0f + off;
        c.roundRect(cx - 9, cy - 2.5f, cx + 9, cy + 2.5f, 1, solid(ink));
        if (label == "+") c.roundRect(cx - 2.5f, cy - 9, cx + 2.5f, cy + 9, 1, solid(ink));
    } else {
        TextStyle st;
        st.size = 15;
        st.anchor = 1;
        st.outline = 1.0f;
        drawText(c, label, w / 2.0f + off, h / 2.0f - 10 + off, st, solid(ink));
    }
    return c;
}

Canvas idleScale() {
    Canvas c(271, 41, {}, 0.0f);
    c.roundRect(0, 0, 271, 41, 5, solid(rgb(4, 6, 16)));
    c.roundRect(1, 1, 270, 40, 4, verticalStops(1, 40, {{0.0f, rgb(20, 30, 70)}, {1.0f, rgb(6, 10, 30)}}));
    // x 135 of the picture is 370 on the screen, where the needle of 0 stands.
    for (int v = -128; v <= 128; v += 8) {
        // The steps of 8 end at 128, but the scale ends at 127, so the last mark is pulled back to
        // x 262. The size test below uses the unclamped v, which keeps this mark a long one.
        float x = 135.0f + float(std::min(v, 127));
        bool big = v % 32 == 0;
        c.line(x, big ? 22.0f : 27.0f, x, 33, big ? 1.6f : 1.0f, solid(rgb(220, 230, 255)));
    }
    // One column per value: x 7 stands for -128 and x 262 for +127, so the bar lines up with the
    // marks above.
    for (int x = 7; x <= 262; ++x) {
        float t = (x - 7) / 255.0f;
        Rgb col = t < 0.5f ? mix(rgb(60, 120, 255), rgb(60, 220, 90), t * 2)
                           : mix(rgb(60, 220, 90), rgb(255, 150, 40), (t - 0.5f) * 2);
        c.fillRect(x, 34, x, 37, solid(col));
    }
    smallText(c, "-128", 8, 3, 10, rgb(150, 215, 255), 0, Face::Sans);
    smallText(c, "0", 135, 3, 10, rgb(255, 255, 255), 1, Face::Sans);
    smallText(c, "+127", 263, 3, 10, rgb(150, 215, 255), 2, Face::Sans);
    return c;
}

// ---------------------------------------------------------------- help and cursor

Canvas helpBackground() {
    // Starts without coverage, so the corners outside the rounded rectangle become the transparent
    // index in the reduction.
    Canvas c(640, 400, {}, 0.0f);
    c.roundRect(0, 0, 640, 400, 14, verticalStops(0, 400, {{0.0f, rgb(14, 18, 44)}, {1.0f, rgb(2, 2, 8)}}));
    c.roundFrame(2, 2, 638, 398, 12, 1.5f, solid(rgb(52, 70, 140)));
    for (float y : {166.0f, 266.0f, 346.0f}) c.line(10, y, 630, y, 1, solid(rgb(40, 54, 110)));
    TextStyle st;
    st.size = 220;
    st.anchor = 1;
    st.outline = 0;
    drawText(c, "?", 540, 120, st, solid(rgb(22, 28, 60)));
    return c;
}

Indexed cursorPicture() {
    // o outline, w white, g grey shade; . transparent
    static const char* rows[16] = {"o...............", "oo..............", "owo.............", "owwo............",
                                   "owwwo...........", "owwwwo..........", "owwwwwo.........", "owwwwwwo........",
                                   "owwwwwwwo.......", "owwwwwggoo......", "owwgwwoooo......", "owgoowgo........",
                                   "ogo..owgo.......", "oo...owgo.......", "......owgo......", ".......oo......."};
    // The picture is written directly as palette indices and skips the reduction, so its colours
    // are exact. Pixels start at 0, and each row string must supply 16 characters.
    Indexed img{16, 16, std::vector<uint8_t>(256, 0)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            char ch = rows[y][x];
            img.pixels[y * 16 + x] = ch == 'o' ? kCursorOutline : ch == 'w' ? kWhite : ch == 'g' ? kCursorGrey : 0;
        }
    return img;
}

// Limits a picture to the entries its palette sets aside for art and keeps the default dithering.
// The options background is reduced separately because its pixels are edited afterwards.
Indexed reduced(const Canvas& c, PaletteId id, int transparent) {
    const ScreenPalette& p = screenPalette(id);
    return reduce(c, p.colours, p.art, transparent);
}

void screen(Output& out, PaletteId pal, const Theme& theme, const std::string& background, const Indexed& back,
            const std::string& barName, int barTransparent, const std::string& titleName, const Canvas& title,
            int titleTransparent, const std::vector<std::pair<std::string, std::pair<std::string, Icon>>>& items,
            int itemTransparent) {
    // The background arrives already reduced, while the title is still a canvas, so the title
    // needs a transparent index here. An item pairs a file name with its label and icon.
    out.picture("GRAFIKA", background, back, pal);
    out.picture("GRAFIKA", barName, menuBar(theme), pal, barTransparent);
    out.picture("GRAFIKA", titleName, title, pal, titleTransparent);
    for (const auto& [name, item] : items)
        out.picture("GRAFIKA", name, menuItem(item.first, item.second, theme), pal, itemTransparent);
}

}  // namespace

// Palettes and the cursor go to the top directory, the remaining pictures to GRAFIKA. Each screen
// brings its own transparent indices, so take care when moving a picture from one palette to
// another.
void makeMenuPictures(Output& out) {
    out.palette("", "standard", PaletteId::Standard);
    out.palette("", "hlmenu", PaletteId::MainMenu);
    out.palette("", "auta", PaletteId::Cars);
    out.palette("", "trasy", PaletteId::Tracks);
    out.palette("", "setup", PaletteId::Options);
    out.picture("", "kurzor", cursorPicture(), PaletteId::Standard);

    // The background canvases begin with full coverage, so the 0 given to reduced is not used for
    // any of their pixels. The bar and the items share 252, while the logo has 201.
    screen(out, PaletteId::MainMenu, kMainTheme, "korvmenu", reduced(mainBackground(), PaletteId::MainMenu, 0), "lista",
           252, "logo", titlePicture("KORVANDA", "závodní simulátor", 520, 72, kMainTheme, 60), 201,
           {{"start", {"START", Icon::Flag}},
            {"auta", {"AUTA", Icon::Car}},
            {"trasy", {"TRATĚ", Icon::Loop}},
            {"volby", {"VOLBY", Icon::Gear}},
            {"konec", {"KONEC", Icon::Exit}}},
           252);
    screen(out, PaletteId::Cars, kCarsTheme, "autaback", reduced(carsBackground(), PaletteId::Cars, 0), "alista", 0,
           "cars", titlePicture("AUTA", "garáž a vozový park", 520, 72, kCarsTheme, 60), 0,
           {{"jineauto", {"JINÉ AUTO", Icon::CarSwap}},
            {"showcast", {"VITRÍNA", Icon::Spotlight}},
            {"navrat", {"NÁVRAT", Icon::Back}}},
           0);
    screen(out, PaletteId::Tracks, kTracksTheme, "trasybck", reduced(tracksBackground(), PaletteId::Tracks, 0),
           "tlista", 0, "trate", titlePicture("TRATĚ", "závodní okruhy", 520, 72, kTracksTheme, 60), 0,
           {{"jinatrat", {"JINÁ TRAŤ", Icon::LoopSwap}},
            {"inform", {"INFORMACE", Icon::Info}},
            {"zpet", {"ZPĚT", Icon::Back}}},
           0);
    const auto& options = screenPalette(PaletteId::Options);
    Indexed optionsBack = reduce(optionsBackground(), options.colours, options.art, 0);
    // Fills 250 by 190 pixels with a single index. Painted on the canvas instead, the plate would
    // go through the dithered reduction and could end up as a mix of entries. The row length of
    // 640 must match the width of optionsBackground.
    for (int y = 206; y <= 395; ++y)
        for (int x = 386; x <= 635; ++x) optionsBack.pixels[size_t(y) * 640 + x] = uint8_t(kPlateIndex);
    screen(out, PaletteId::Options, kOptionsTheme, "nastavb", optionsBack, "nlista", 253, "setup",
           titlePicture("NASTAVENÍ", "volby programu", 520, 72, kOptionsTheme, 54), 250,
           {{"volnobeh", {"VOLNOBĚH", Icon::Gauge}},
            {"zvuky", {"ZVUKY", Icon::Speaker}},
            {"hudba", {"HUDBA", Icon::Note}},
            {"spojit", {"SPOJENÍ", Icon::Link}},
            {"oktlac", {"OK", Icon::Check}}},
           253);
    // The illustrations are reduced here and not through reduced(), because they may use the
    // entries of illustrationArt() instead of the palette's general art list.
    out.picture("GRAFIKA", "motor", reduce(motorPicture(), options.colours, illustrationArt(), 253),
                PaletteId::Options);
    out.picture("GRAFIKA", "sound", reduce(soundPicture(), options.colours, illustrationArt(), 253),
                PaletteId::Options);
    out.picture("GRAFIKA", "music", reduce(musicPicture(), options.colours, illustrationArt(), 253),
                PaletteId::Options);
    out.picture("GRAFIKA", "comm", reduce(commPicture(), options.colours, illustrationArt(), 253), PaletteId::Options);
    out.picture("GRAFIKA", "offpol", offPicture(), PaletteId::Options, 0);
    // Each button is exported twice; the name with an added "s" is the pressed state.
    out.picture("GRAFIKA", "behmene", button(33, 33, false, "-", true), PaletteId::Options, 200);
    out.picture("GRAFIKA", "behmenes", button(33, 33, true, "-", true), PaletteId::Options, 200);
    out.picture("GRAFIKA", "behvice", button(33, 33, false, "+", true), PaletteId::Options, 200);
    out.picture("GRAFIKA", "behvices", button(33, 33, true, "+", true), PaletteId::Options, 200);
    out.picture("GRAFIKA", "serizok", button(73, 33, false, "OK", false), PaletteId::Options, 200);
    out.picture("GRAFIKA", "serizoks", button(73, 33, true, "OK", false), PaletteId::Options, 200);
    out.picture("GRAFIKA", "volnomot", idleScale(), PaletteId::Options, 200);

    // The help background is drawn under every menu palette: common entries only.
    const auto& any = screenPalette(PaletteId::MainMenu);
    // Reduced with the colours of the main menu but limited to the common entries, so the same
    // indices serve under the other menu palettes as well. Widening the allowed list would break
    // that. The corners become 87.
    Indexed help = reduce(helpBackground(), any.colours, commonArt(), 87, 1.0f);
    out.picture("GRAFIKA", "helpback", help, PaletteId::MainMenu);
    out.picture("GRAFIKA", "fontsvga", makeFontSheet(), PaletteId::Standard);
}

}  // namespace demo
