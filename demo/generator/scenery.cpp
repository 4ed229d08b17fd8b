/*
 * Paints the car, the icons, the menu buttons, the menu's column and band, and the titles out of
 * simple Canvas shapes. The car is laid out in fractions of its width and the icons on a 32-unit
 * grid, so both can be drawn at different sizes. drawCar and drawIcon paint on a canvas the caller
 * supplies, while the other three public functions create an uncovered one and return it. menuItem
 * calls drawIcon, which hands its two car icons to drawCar. Nothing is kept between calls; within
 * a function the order of drawing is the stacking order.
 */
#include "demo/generator/scenery.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace demo {

namespace {

using Points = std::vector<std::pair<float, float>>;

// Stretches unit points into the box at (x, y): with x = 100 and w = 200, a u of 0.5 lands on 300
// minus 100, that is 200.
Points placed(const Points& unit, float x, float y, float w, float h) {
    Points out;
    for (auto [u, v] : unit) out.push_back({x + u * w, y + v * h});
    return out;
}

}  // namespace

// Works from back to front: shadow, body, window, lights, wheels. Changing that order would let
// the body cover the window or the upper part of the wheels. A glow of 0 leaves out the halo at
// the headlight.
void drawCar(Canvas& c, float x, float y, float w, Rgb body, Rgb glass, float glow) {
    // Heights are fractions of the width too, so the car keeps its proportions: at w = 200 the
    // wheel centres lie 52.4 below y.
    float h = w;  // unit coordinates: x 0..1, y 0..0.34
    // Runs from the nose over the roof to the tail and back along the underside. The window,
    // lights and wheels below are placed to fit these numbers, so a change here has to be carried
    // over to them.
    const Points shape = {{0.00f, 0.250f}, {0.015f, 0.190f}, {0.06f, 0.160f}, {0.30f, 0.130f},  {0.38f, 0.090f},
                          {0.46f, 0.055f}, {0.52f, 0.045f},  {0.64f, 0.048f}, {0.72f, 0.080f},  {0.80f, 0.120f},
                          {0.95f, 0.135f}, {0.99f, 0.150f},  {1.00f, 0.200f}, {0.995f, 0.265f}, {0.90f, 0.275f},
                          {0.10f, 0.275f}, {0.01f, 0.270f}};
    // The shade spans 0.04 to 0.28, just outside the outline's 0.045 to 0.275, so the whole
    // gradient falls on the body.
    auto bodyShade = verticalStops(y + 0.04f * h, y + 0.28f * h,
                                   {{0.0f, mix(body, rgb(255, 255, 255), 0.45f)},
                                    {0.35f, body},
                                    {0.55f, scale(body, 0.55f)},
                                    {1.0f, scale(body, 0.25f)}});
    // Shadow on the ground.
    c.fillShape(
        int(x - 0.02f * w), int(y + 0.27f * h), int(x + 1.04f * w), int(y + 0.36f * h),
        [&](float px, float py) {
            // Scales both axes so that the shadow's ellipse becomes a unit circle.
            float dx = (px - (x + 0.5f * w)) / (0.52f * w), dy = (py - (y + 0.315f * h)) / (0.03f * h);
            // Negative inside, zero on the edge, positive outside. The factor turns the result
            // back into pixels for the short axis; along the long axis it understates the
            // distance.
            return (std::sqrt(dx * dx + dy * dy) - 1.0f) * 0.03f * h;
        },
        solid(rgb(0, 0, 0)), 0.7f);
    c.polygon(placed(shape, x, y, w, h), bodyShade);
    // Side crease and glow line.
    c.line(x + 0.04f * w, y + 0.185f * h, x + 0.97f * w, y + 0.165f * h, std::max(1.0f, 0.006f * w),
           solid(mix(body, rgb(255, 255, 255), 0.7f)), 0.8f);
    const Points window = {{0.40f, 0.120f}, {0.47f, 0.070f}, {0.53f, 0.060f},
                           {0.63f, 0.062f}, {0.70f, 0.090f}, {0.74f, 0.122f}};
    c.polygon(placed(window, x, y, w, h),
              verticalStops(y + 0.06f * h, y + 0.12f * h,
                            {{0.0f, mix(glass, rgb(255, 255, 255), 0.5f)}, {1.0f, scale(glass, 0.4f)}}));
    // The pillar that divides the window. The minimum of 1 takes effect below a width of 125,
    // where 0.008 * w would be thinner than a pixel.
    c.line(x + 0.575f * w, y + 0.062f * h, x + 0.585f * w, y + 0.122f * h, std::max(1.0f, 0.008f * w),
           solid(scale(body, 0.3f)));
    // Lights.
    c.roundRect(x + 0.005f * w, y + 0.195f * h, x + 0.045f * w, y + 0.215f * h, 0.01f * w, solid(rgb(255, 250, 210)));
    c.roundRect(x + 0.965f * w, y + 0.165f * h, x + 0.995f * w, y + 0.19f * h, 0.01f * w, solid(rgb(255, 40, 30)));
    // The halo sits slightly in front of the nose and is drawn over the headlight at a quarter of
    // `glow` as opacity.
    if (glow > 0) c.circle(x - 0.01f * w, y + 0.205f * h, 0.05f * w, solid(rgb(255, 250, 220)), 0.25f * glow);
    // Wheels come last so that they overlap the lower edge of the body. Each is stacked from large
    // to small: dark surround, tyre, rim, spokes, hub.
    for (float wx : {0.19f, 0.81f}) {
        float cx = x + wx * w, cy = y + 0.262f * h, r = 0.078f * w;
        c.circle(cx, cy, r + 0.012f * w, solid(rgb(6, 6, 8)));
        c.circle(cx, cy, r, solid(rgb(20, 20, 24)));
        c.circle(cx, cy, r * 0.62f,
                 verticalStops(cy - r, cy + r,
                               {{0.0f, rgb(235, 235, 245)}, {0.5f, rgb(120, 125, 140)}, {1.0f, rgb(60, 60, 70)}}));
        // Five spokes 72 degrees apart, turned by 0.3 radians. They end at 0.58 r, just inside the
        // rim's 0.62 r, and the hub afterwards hides where they meet.
        for (int k = 0; k < 5; ++k) {
            float a = k * 6.2831853f / 5 + 0.3f;
            c.line(cx, cy, cx + std::cos(a) * r * 0.58f, cy + std::sin(a) * r * 0.58f, std::max(1.0f, r * 0.14f),
                   solid(rgb(40, 40, 48)));
        }
        c.circle(cx, cy, r * 0.16f, solid(rgb(200, 200, 210)));
    }
}

// (cx, cy) is the centre of the icon and s its full side. Several icons draw a larger dark shape
// first and a smaller light one over it, which leaves an outline.
void drawIcon(Canvas& c, Icon icon, float cx, float cy, float s, const Theme& t) {
    Rgb white = rgb(250, 250, 255), ink = rgb(10, 10, 16);
    float u = s / 32.0f;  // icons are designed on a 32 x 32 grid
    // Turns grid coordinates into canvas ones, with (16, 16) on the centre. For the menu's icon
    // (centre 24, 28, size 30) u is 0.9375 and P(5, 4) gives about (13.7, 16.8).
    auto P = [&](float x, float y) { return std::pair<float, float>{cx + (x - 16) * u, cy + (y - 16) * u}; };
    switch (icon) {
    case Icon::Flag: {
        c.line(P(5, 4).first, P(5, 4).second, P(5, 30).first, P(5, 30).second, 2.2f * u, solid(rgb(200, 200, 210)));
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col) {
                // The sine shifts whole columns up or down, which makes the cloth ripple. Rows are
                // 4 units apart and cells 4 high, so they meet without gaps.
                float x0 = 6 + col * 4.8f, y0 = 4 + row * 4.0f + std::sin(col * 1.1f) * 1.2f;
                Rgb k = (row + col) % 2 ? ink : white;
                c.polygon({P(x0, y0), P(x0 + 4.8f, y0 + 0.8f), P(x0 + 4.8f, y0 + 4.8f), P(x0, y0 + 4.0f)}, solid(k));
            }
        break;
    }
    case Icon::Car:
    case Icon::CarSwap:
        // The car is 30 units wide and about 10 high, so starting 6 above the centre leaves room
        // for the arrow of the swap variant.
        drawCar(c, cx - 15 * u, cy - 6 * u, 30 * u, t.accent, rgb(120, 200, 255));
        if (icon == Icon::CarSwap) {
            c.line(P(4, 2).first, P(4, 2).second, P(26, 2).first, P(26, 2).second, 2 * u, solid(white));
            c.polygon({P(28, 2), P(23, -1), P(23, 5)}, solid(white));
        }
        break;
    case Icon::Loop:
    case Icon::LoopSwap: {
        c.fillShape(
            int(cx - 16 * u), int(cy - 12 * u), int(cx + 16 * u), int(cy + 12 * u),
            [&](float x, float y) {
                float dx = (x - cx) / (13 * u), dy = (y - cy) / (8 * u);
                // The absolute value turns the ellipse into a band around its edge, and 2.6 is
                // half the band's nominal width. The factor 9 is a compromise between the half
                // axes 13 and 8, so the band is wider at the sides (about 3.8 units each way) than
                // at top and bottom (2.3).
                return std::fabs(std::sqrt(dx * dx + dy * dy) - 1.0f) * 9 * u - 2.6f * u;
            },
            solid(rgb(90, 95, 110)));
        c.fillShape(
            int(cx - 16 * u), int(cy - 12 * u), int(cx + 16 * u), int(cy + 12 * u),
            [&](float x, float y) {
                float dx = (x - cx) / (13 * u), dy = (y - cy) / (8 * u);
                // The same ellipse with a smaller half width gives the thin line along the middle
                // of the road; both need the same centre and axes.
                return std::fabs(std::sqrt(dx * dx + dy * dy) - 1.0f) * 9 * u - 0.5f * u;
            },
            solid(rgb(250, 250, 250)));
        c.line(P(16, 21).first, P(16, 21).second, P(16, 27).first, P(16, 27).second, 2 * u, solid(t.accent));
        if (icon == Icon::LoopSwap) c.polygon({P(26, 2), P(31, 6), P(26, 10)}, solid(white));
        break;
    }
    case Icon::Gear: {
        c.fillShape(
            int(cx - 16 * u), int(cy - 16 * u), int(cx + 16 * u), int(cy + 16 * u),
            [&](float x, float y) {
                float dx = x - cx, dy = y - cy;
                float a = std::atan2(dy, dx);
                float r = std::hypot(dx, dy);
                // cos(8a) exceeds 0.2 eight times per turn, which makes eight teeth reaching 14.5
                // units, with the body at 11 between them.
                float teeth = 11 * u + (std::cos(a * 8) > 0.2f ? 3.5f * u : 0.0f);
                // The maximum keeps what lies inside the toothed edge and outside the hole of 4.5.
                // At radius 12 a tooth gives -2.5 (filled), a gap between teeth +1 (empty).
                return std::max(r - teeth, 4.5f * u - r);
            },
            verticalStops(cy - 14 * u, cy + 14 * u, {{0.0f, rgb(240, 240, 250)}, {1.0f, rgb(110, 115, 130)}}));
        break;
    }
    case Icon::Exit: {
        c.ring(cx, cy + 1 * u, 10 * u, 3 * u, solid(t.accent));
        // The wider dark line goes first, so it parts the white bar from the ring behind it.
        c.line(cx, cy - 13 * u, cx, cy + 1 * u, 3.4f * u, solid(ink));
        c.line(cx, cy - 12 * u, cx, cy, 2.6f * u, solid(white));
        break;
    }
    case Icon::Spotlight: {
        c.polygon({P(12, 2), P(20, 2), P(31, 30), P(1, 30)}, solid(rgb(255, 240, 170)), 0.45f);
        for (int k = 0; k < 5; ++k) {
            // The first tip points straight up, as y grows downwards; the others follow at 72
            // degrees.
            float a = -1.5708f + k * 1.2566f;
            float r1 = 5 * u, r2 = 11 * u;
            // The base corners lie 0.63 radians, half a step, to either side of the tip, so
            // neighbouring triangles share them. The disc drawn afterwards fills the middle.
            c.polygon({{cx + std::cos(a) * r2, cy + 4 * u + std::sin(a) * r2},
                       {cx + std::cos(a + 0.63f) * r1, cy + 4 * u + std::sin(a + 0.63f) * r1},
                       {cx + std::cos(a - 0.63f) * r1, cy + 4 * u + std::sin(a - 0.63f) * r1}},
                      solid(rgb(255, 220, 60)));
        }
        c.circle(cx, cy + 4 * u, 5.5f * u, solid(rgb(255, 220, 60)));
        break;
    }
    case Icon::Back: {
        c.polygon({P(2, 16), P(14, 5), P(14, 11), P(29, 11), P(29, 21), P(14, 21), P(14, 27)}, solid(ink));
        c.polygon({P(4, 16), P(13, 7.5f), P(13, 12.5f), P(28, 12.5f), P(28, 19.5f), P(13, 19.5f), P(13, 24.5f)},
                  verticalStops(cy - 9 * u, cy + 9 * u, {{0.0f, rgb(255, 255, 255)}, {1.0f, t.light}}));
        break;
    }
    case Icon::Info: {
        c.circle(cx, cy, 13 * u, solid(rgb(40, 90, 230)));
        c.ring(cx, cy, 13 * u, 2 * u, solid(white));
        c.circle(cx, cy - 6.5f * u, 2.2f * u, solid(white));
        c.roundRect(cx - 2 * u, cy - 2 * u, cx + 2 * u, cy + 8.5f * u, 0.8f * u, solid(white));
        break;
    }
    case Icon::Gauge: {
        c.circle(cx, cy + 2 * u, 14 * u, solid(rgb(20, 20, 26)));
        c.ring(cx, cy + 2 * u, 14 * u, 2 * u, solid(rgb(210, 210, 220)));
        for (int k = 0; k <= 8; ++k) {
            // Ticks run clockwise from lower left (k = 0, 135 degrees) over the top (k = 4) to
            // lower right (k = 8); the last two are red.
            float a = 3.14159f * (0.75f + k * 1.5f / 8);
            c.line(cx + std::cos(a) * 9 * u, cy + 2 * u + std::sin(a) * 9 * u, cx + std::cos(a) * 12 * u,
                   cy + 2 * u + std::sin(a) * 12 * u, 1.2f * u, solid(k >= 7 ? rgb(255, 50, 40) : white));
        }
        c.line(cx, cy + 2 * u, cx - 7 * u, cy - 4 * u, 2 * u, solid(rgb(255, 150, 30)));
        c.circle(cx, cy + 2 * u, 2.2f * u, solid(white));
        break;
    }
    case Icon::Speaker: {
        c.polygon({P(2, 10), P(10, 10), P(19, 2.5f), P(19, 29.5f), P(10, 22), P(2, 22)}, solid(ink));
        c.line(P(10, 11).first, P(10, 11).second, P(10, 21).first, P(10, 21).second, 1.2f * u, solid(ink));
        c.polygon({P(3, 11), P(9.4f, 11), P(18, 4), P(18, 28), P(9.4f, 21), P(3, 21)},
                  verticalStops(cy - 12 * u, cy + 12 * u, {{0.0f, white}, {1.0f, rgb(130, 135, 150)}}));
        for (int k = 0; k < 3; ++k)
            c.fillShape(
                int(cx), int(cy - 16 * u), int(cx + 16 * u), int(cy + 16 * u),
                [&, k](float x, float y) {
                    float dx = x - (cx + 2 * u), dy = y - cy;
                    float r = std::hypot(dx, dy);
                    // Three arcs with radii of 6, 10.5 and 15 units, each 2.2 units thick.
                    float band = std::fabs(r - (6 + 4.5f * k) * u) - 1.1f * u;
                    // Limits the arcs to 0.8 radians above and below the horizontal. This is an
                    // angle, so the next line multiplies it by a length of 10 units before
                    // comparing it with the band; the maximum keeps the overlap of both.
                    float cone = std::fabs(std::atan2(dy, dx)) - 0.8f;
                    return std::max(band, cone * 10 * u);
                },
                solid(t.light));
        break;
    }
    case Icon::Note: {
        c.polygon({P(11, 6), P(27, 2), P(27, 6), P(11, 10)}, solid(white));
        c.line(P(12, 7).first, P(12, 7).second, P(12, 24).first, P(12, 24).second, 2 * u, solid(white));
        c.line(P(26, 3).first, P(26, 3).second, P(26, 21).first, P(26, 21).second, 2 * u, solid(white));
        // The heads lie to the left of the stems and reach just past them: 8.5 + 4.6 is 13.1, with
        // the stem at 12.
        for (auto centre : {P(8.5f, 24.5f), P(22.5f, 21.5f)}) {
            float x = centre.first, y = centre.second;  // named copies: lambdas capture them
            c.fillShape(
                int(x - 6 * u), int(y - 5 * u), int(x + 6 * u), int(y + 5 * u),
                [&, x, y](float px, float py) {
                    float dx = (px - x) / (4.6f * u), dy = (py - y) / (3.4f * u);
                    return (std::sqrt(dx * dx + dy * dy) - 1) * 3.4f * u;
                },
                solid(t.accent));
        }
        break;
    }
    case Icon::Link: {
        // Draws the same computer on both sides; the three lines after the loop join them with a
        // cable that runs down, across and up.
        for (float side : {-1.0f, 1.0f}) {
            float x0 = cx + side * 10 * u;
            c.roundRect(x0 - 6 * u, cy - 9 * u, x0 + 6 * u, cy + 2 * u, 1.5f * u, solid(rgb(210, 215, 225)));
            c.roundRect(x0 - 4.5f * u, cy - 7.5f * u, x0 + 4.5f * u, cy + 0.5f * u, 1 * u, solid(rgb(40, 120, 200)));
            c.roundRect(x0 - 7 * u, cy + 4 * u, x0 + 7 * u, cy + 7 * u, 1 * u, solid(rgb(180, 185, 200)));
        }
        c.line(cx - 10 * u, cy + 7 * u, cx - 10 * u, cy + 12 * u, 1.6f * u, solid(t.light));
        c.line(cx - 10 * u, cy + 12 * u, cx + 10 * u, cy + 12 * u, 1.6f * u, solid(t.light));
        c.line(cx + 10 * u, cy + 12 * u, cx + 10 * u, cy + 7 * u, 1.6f * u, solid(t.light));
        break;
    }
    case Icon::Check: {
        c.polygon({P(3, 17), P(8, 12), P(13, 18), P(26, 4), P(31, 9), P(13, 28)}, solid(ink));
        c.polygon({P(5, 17), P(8, 14), P(13, 20), P(26, 6), P(29, 9), P(13, 26)}, solid(rgb(90, 230, 90)));
        break;
    }
    }
}

Canvas menuItem(const std::string& label, Icon icon, const Theme& t) {
    Canvas c(140, 56, {}, 0.0f);
    // Three nested plates: this dark one shows as a rim of 1 pixel, the metal one as a frame of 3,
    // and the last is the button's face.
    c.roundRect(0, 0, 140, 56, 9, solid(rgb(6, 6, 10)));
    c.roundRect(1, 1, 139, 55, 8,
                verticalStops(1, 55,
                              {{0.0f, rgb(250, 250, 255)},
                               {0.45f, rgb(150, 160, 180)},
                               {0.55f, rgb(70, 72, 84)},
                               {1.0f, rgb(200, 205, 220)}}));
    c.roundRect(4, 4, 136, 52, 6,
                verticalStops(4, 52,
                              {{0.0f, mix(t.mid, rgb(255, 255, 255), 0.25f)},
                               {0.48f, t.mid},
                               {0.52f, t.dark},
                               {1.0f, mix(t.dark, t.mid, 0.6f)}}));
    drawIcon(c, icon, 24, 28, 30, t);
    // The label, as large as fits beside the icon.
    float size = 19;
    TextStyle st;
    st.face = Face::SansCondensedBold;
    st.outline = 1.2f;
    st.shadow = 1.5f;
    st.anchor = 1;
    while (size > 10 && renderText(label, st.face, size).width > 92) size -= 0.5f;
    // The loop above went down from 19 in half steps until the label was at most 92 wide, or
    // stopped at 10 even if it is wider. It measures face and size alone, so outline and shadow
    // come on top of the 92.
    st.size = size;
    // Moves the text up with its size to keep it near the button's middle line, y 28. At size 19
    // the top is 16.2 and the gradient runs from 20.0 to 34.3.
    float top = 28 - size * 0.62f;
    drawText(c, label, 91, top, st,
             verticalStops(top + 0.2f * size, top + 0.95f * size,
                           {{0.0f, rgb(255, 255, 255)},
                            {0.55f, rgb(235, 235, 245)},
                            {0.6f, t.light},
                            {1.0f, rgb(255, 255, 255)}}));
    return c;
}

Canvas menuBar(const Theme& t) {
    Canvas c(640, 400, {}, 0.0f);
    // Column behind the items.
    c.fillShape(
        -20, 86, 170, 399,
        [](float x, float y) {
            // Bounds the column on the right and at the top; on the left and at the bottom it runs
            // off the canvas.
            float d = std::max(x - 164, 88 - y);
            return d;
        },
        verticalStops(86, 400, {{0.0f, scale(t.dark, 0.9f)}, {1.0f, scale(t.dark, 0.35f)}}));
    // Faint stripes every fourth line. They stop at x 160, short of the bright edge at 163.
    for (int y = 90; y < 400; y += 4) c.line(0, float(y), 160, float(y), 1, solid(scale(t.dark, 0.25f)), 0.35f);
    c.line(163, 88, 163, 400, 2,
           verticalStops(88, 400, {{0.0f, rgb(255, 255, 255)}, {0.5f, t.light}, {1.0f, scale(t.light, 0.4f)}}));
    c.line(0, 87, 163, 87, 2, solid(t.light));
    // The band of the hint line: text at y 115, 11 or 22 lines high.
    Rgb band = rgb(18, 24, 52);
    c.fillRect(186, 108, 639, 142, solid(band));
    c.line(186, 107, 640, 107, 1.5f, solid(t.light));
    c.line(186, 143, 640, 143, 1.5f, solid(scale(t.light, 0.6f)));
    // The slanted left end of the band, in the same colour so that it joins the rectangle without
    // a seam.
    c.polygon({{170, 108}, {186, 108}, {186, 143}, {178, 143}}, solid(band));
    c.line(170, 107.5f, 186, 107.5f, 1.5f, solid(t.light));
    return c;
}

Canvas titlePicture(const std::string& title, const std::string& subtitle, int w, int h, const Theme& t, float size) {
    Canvas c(w, h, {}, 0.0f);
    TextStyle st;
    st.face = Face::SansBold;
    st.size = size;
    st.spacing = size * 0.04f;
    st.outline = 2.0f;
    st.shadow = 3.0f;
    st.shadowColour = scale(t.dark, 0.3f);
    // The negative start makes up for the space above the letters, which the shading skips as
    // well: at size 50 the top is -6 and the chrome runs from 5 to 40.5.
    float top = -size * 0.12f;
    int width = drawText(c, title, 4, top, st, chrome(top + 0.22f * size, top + 0.93f * size));
    // An empty subtitle leaves out the rule as well. Both use the title's width as their
    // right-hand x, capped at w - 4 to stay on the canvas; at size 50 the rule is at y 43 and the
    // subtitle starts at 44.
    if (!subtitle.empty()) {
        TextStyle sub;
        sub.face = Face::SansBold;
        sub.size = 14;
        sub.outline = 1.0f;
        sub.spacing = 2.0f;
        c.line(8, size * 0.86f, float(std::min(w - 4, width)), size * 0.86f, 2, solid(t.accent));
        drawText(
            c, subtitle, float(std::min(w - 4, width)), size * 0.88f,
            [&] {
                auto s = sub;
                s.anchor = 2;
                return s;
            }(),
            solid(t.light));
    }
    return c;
}

}  // namespace demo
