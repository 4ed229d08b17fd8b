/*
 * Draws antialiased pictures in floating-point colour and turns them into files. Shapes are given
 * as distance functions: fillShape turns distance into coverage, and blend merges the shader's
 * colour into the canvas. Text goes the same way, with FreeType masks as coverage. A finished
 * canvas passes through reduce, which picks palette indexes, and the result goes to encodePcx;
 * encodePng takes plain RGB bytes instead. The encoders return bytes in memory, and writeFile puts
 * them on disk.
 */
#include "demo/generator/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace demo {

// Linear from a at t = 0 to b at t = 1; t is not clamped, so callers keep it in range.
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb rgb(int r, int g, int b) { return {float(r), float(g), float(b)}; }

Shader solid(Rgb c) {
    return [c](float, float) { return c; };
}

// The stops need at least one entry and positions rising within 0..1, where 0 is y0 and 1 is y1.
// Outside the first and last stop the end colours continue. The shader holds its own copy of the
// list, so it may outlive the caller's.
Shader verticalStops(float y0, float y1, std::vector<std::pair<float, Rgb>> stops) {
    return [=](float, float y) {
        // The minimum height of 1 avoids dividing by zero when y0 equals y1.
        float t = std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f);
        if (t <= stops.front().first) return stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                float span = stops[i].first - stops[i - 1].first;
                // Two stops at the same position would make the span 0; the later colour is then
                // used.
                return mix(stops[i - 1].second, stops[i].second, span > 0 ? (t - stops[i - 1].first) / span : 1.0f);
            }
        return stops.back().second;
    };
}

// The stops at 0.50 and 0.53 make the hard horizon of the metal look: over a height of 100, white
// at 50 turns brown by 53.
Shader chrome(float top, float bottom) {
    return verticalStops(top, bottom,
                         {{0.0f, rgb(40, 70, 160)},
                          {0.30f, rgb(150, 200, 255)},
                          {0.50f, rgb(255, 255, 255)},
                          {0.53f, rgb(110, 70, 30)},
                          {0.75f, rgb(220, 150, 70)},
                          {1.0f, rgb(255, 235, 180)}});
}

Canvas::Canvas(int w, int h, Rgb fill, float alpha)
    : w_(w), h_(h), px_(size_t(w) * h, fill), alpha_(size_t(w) * h, alpha) {}

// Merges one colour with a coverage of 0..1 and ignores points outside the canvas, so the shape
// code needs no clipping of its own. With opaque false the colour changes but the alpha does not,
// so an empty pixel stays empty.
void Canvas::blend(int x, int y, Rgb c, float cover, bool opaque) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0) return;
    cover = std::min(cover, 1.0f);
    size_t i = size_t(y) * w_ + x;
    float a = alpha_[i];
    if (a <= 0) {
        // Mixing with the unused fill colour would leave a fringe around the shape.
        px_[i] = c;  // nothing below: the colour itself, coverage carries the edge
    } else {
        px_[i] = mix(px_[i], c, cover);
    }
    // The larger coverage wins, they do not add up: two strokes of 0.4 leave alpha 0.4.
    if (opaque) alpha_[i] = std::max(a, cover);
}

// Both corners are inclusive. Shaders are sampled at pixel centres, hence the 0.5.
void Canvas::fillRect(int x0, int y0, int x1, int y1, const Shader& s) {
    for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) blend(x, y, s(x + 0.5f, y + 0.5f), 1.0f);
}

// The distance function is negative inside the shape and positive outside, in pixels. The box only
// limits which pixels are tested, so it must enclose the shape and its soft edge.
void Canvas::fillShape(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf, const Shader& s,
                       float opacity) {
    for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) {
            float d = sdf(x + 0.5f, y + 0.5f);
            // Makes a ramp one pixel wide: distance -0.5 or less is full coverage, 0 is half, and
            // 0.5 or more is none.
            float cover = std::clamp(0.5f - d, 0.0f, 1.0f) * opacity;
            if (cover > 0) blend(x, y, s(x + 0.5f, y + 0.5f), cover);
        }
}

namespace {

// Signed distance to a box with rounded corners: the box is shrunk by r, measured, and r taken off
// again. For a box 0..10 with r = 2, the centre gives -3 - 2 = -5, and the point 12, 5 gives 4 - 2
// = 2.
float boxDistance(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Clamping t to the segment makes the distance round at both ends, so thick lines get round
    // caps. A segment of zero length counts as a point.
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// The box is one pixel larger on each side to leave room for the soft edge.
void Canvas::roundRect(float x0, float y0, float x1, float y1, float radius, const Shader& s, float opacity) {
    fillShape(
        int(x0) - 1, int(y0) - 1, int(x1) + 1, int(y1) + 1,
        [=](float x, float y) { return boxDistance(x, y, x0, y0, x1, y1, radius); }, s, opacity);
}

void Canvas::roundFrame(float x0, float y0, float x1, float y1, float radius, float thickness, const Shader& s,
                        float opacity) {
    fillShape(
        int(x0) - 1, int(y0) - 1, int(x1) + 1, int(y1) + 1,
        [=](float x, float y) {
            float d = boxDistance(x, y, x0, y0, x1, y1, radius);
            // Keeps the points that are inside the outline but no deeper than the thickness. With
            // thickness 2, a depth of 1 gives -1 and is drawn; a depth of 3 gives 1 and is not.
            return std::max(d, -d - thickness);
        },
        s, opacity);
}

void Canvas::circle(float cx, float cy, float r, const Shader& s, float opacity) {
    fillShape(
        int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 1, int(cy + r) + 1,
        [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, s, opacity);
}

// r is the middle of the band: radius 10 with thickness 4 covers 8 to 12.
void Canvas::ring(float cx, float cy, float r, float thickness, const Shader& s, float opacity) {
    float o = r + thickness;
    fillShape(
        int(cx - o) - 1, int(cy - o) - 1, int(cx + o) + 1, int(cy + o) + 1,
        [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - thickness / 2; }, s, opacity);
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, const Shader& s, float opacity) {
    // The full width as margin is more than the half width the stroke needs.
    float m = width;
    fillShape(
        int(std::min(x0, x1) - m) - 1, int(std::min(y0, y1) - m) - 1, int(std::max(x0, x1) + m) + 1,
        int(std::max(y0, y1) + m) + 1,
        [=](float x, float y) { return segmentDistance(x, y, x0, y0, x1, y1) - width / 2; }, s, opacity);
}

// The outline closes itself from the last point to the first. Distance comes from the nearest edge
// and its sign from the even-odd rule, so overlapping parts can cancel out. An empty list draws
// nothing.
void Canvas::polygon(const std::vector<std::pair<float, float>>& pts, const Shader& s, float opacity) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (auto [x, y] : pts) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    fillShape(
        int(minX) - 1, int(minY) - 1, int(maxX) + 1, int(maxY) + 1,
        [&pts](float x, float y) {
            float d = 1e9f;
            bool inside = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                auto [xi, yi] = pts[i];
                auto [xj, yj] = pts[j];
                d = std::min(d, segmentDistance(x, y, xi, yi, xj, yj));
                // The first comparison picks edges that cross the height y, which also rules out
                // yj == yi in the division. Using > at both ends counts a shared corner once.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
            }
            return inside ? -d : d;
        },
        s, opacity);
}

// The other canvas's alpha serves as coverage, so its soft edges mix with what lies below and its
// empty pixels change nothing.
void Canvas::paste(const Canvas& other, int x0, int y0) {
    for (int y = 0; y < other.height(); ++y)
        for (int x = 0; x < other.width(); ++x) {
            float a = other.alpha(x, y);
            if (a > 0) blend(x0 + x, y0 + y, other.at(x, y), a);
        }
}

// ---------------------------------------------------------------- text

namespace {

const char* facePath(Face f) {
    switch (f) {
    case Face::Sans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    case Face::SansBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    case Face::SansCondensedBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    case Face::SerifBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    case Face::Mono: return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    }
    return "";
}

// Opens each font once and keeps it for the rest of the run. The face is shared, and so is its
// size setting, which is why renderText sets the size on each call.
FT_Face loadFace(Face f) {
    static FT_Library library = nullptr;
    static std::map<Face, FT_Face> faces;
    if (!library && FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
    auto it = faces.find(f);
    if (it != faces.end()) return it->second;
    FT_Face face;
    if (FT_New_Face(library, facePath(f), 0, &face)) throw std::runtime_error(std::string("no font ") + facePath(f));
    faces[f] = face;
    return face;
}

// Expects well-formed UTF-8. The lead byte gives the number of following bytes, and each adds six
// bits: C5 BE becomes 5 * 64 + 62 = 0x17E. A sequence cut off by the end of the text yields the
// bits read so far.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto u = uint8_t(s[i]);
        int extra = u < 0x80 ? 0 : (u & 0xE0) == 0xC0 ? 1 : (u & 0xF0) == 0xE0 ? 2 : 3;
        char32_t c = extra == 0 ? u : extra == 1 ? (u & 0x1F) : extra == 2 ? (u & 0x0F) : (u & 0x07);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

// Lays the text out twice, first for the width and then to render, because the mask must have its
// size before glyphs are copied in.
TextMask renderText(std::string_view utf8, Face f, float pixelSize, float spacing) {
    FT_Face face = loadFace(f);
    // At 72 dpi a point equals a pixel; the size is passed in 1/64 units.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(pixelSize * 64), 72, 72);
    int ascent = int(std::ceil(face->size->metrics.ascender / 64.0));
    int descent = int(std::ceil(-face->size->metrics.descender / 64.0));
    auto text = decodeUtf8(utf8);
    // Measure first.
    float pen = 0;
    for (char32_t c : text) {
        FT_Load_Char(face, c, FT_LOAD_DEFAULT);
        pen += face->glyph->advance.x / 64.0f + spacing;
    }
    TextMask m;
    // Drops the spacing after the last letter and adds a pixel of margin on each side, which is
    // why the second pass starts at 1. Two advances of 7 with spacing 1 give 16 - 1 + 2 = 17.
    m.width = int(std::ceil(pen - spacing)) + 2;
    m.height = ascent + descent;
    m.baseline = ascent;
    m.cover.assign(size_t(m.width) * m.height, 0.0f);
    pen = 1;
    for (char32_t c : text) {
        FT_Load_Char(face, c, FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        int left = int(std::lround(pen)) + g->bitmap_left, top = ascent - g->bitmap_top;
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                int tx = left + int(x), ty = top + int(y);
                if (tx < 0 || ty < 0 || tx >= m.width || ty >= m.height) continue;
                float v = g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f;
                float& dst = m.cover[size_t(ty) * m.width + tx];
                // The maximum keeps the ink of a neighbour where glyph boxes overlap.
                dst = std::max(dst, v);
            }
        pen += g->advance.x / 64.0f + spacing;
    }
    return m;
}

// y is the top of the text mask, not the baseline. Returns the mask width without outline or
// shadow.
int drawText(Canvas& canvas, std::string_view utf8, float x, float y, const TextStyle& st, const Shader& fill) {
    TextMask m = renderText(utf8, st.face, st.size, st.spacing);
    // Anchor 1 centres on x and 2 ends there: a width of 41 centred on 100 starts at 80.
    int ox = int(std::lround(x)) - (st.anchor == 1 ? m.width / 2 : st.anchor == 2 ? m.width : 0);
    int oy = int(std::lround(y));
    int r = int(std::ceil(st.outline));
    // Thickens the mask by taking the strongest weighted neighbour within the outline radius. With
    // an outline of 1.5, a neighbour at distance 1 counts fully, a diagonal one by about 0.59 and
    // one at distance 2 not at all.
    auto dilated = [&](int px, int py) {
        float best = m.at(px, py);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                float d = std::hypot(float(dx), float(dy));
                if (d > st.outline + 0.5f) continue;
                float w = std::clamp(st.outline + 0.5f - d, 0.0f, 1.0f);
                best = std::max(best, m.at(px + dx, py + dy) * w);
            }
        return best;
    };
    int pad = r + int(std::ceil(st.shadow)) + 1;
    // Computed once for all pixels, since the shadow and the outline both read it and the
    // neighbour search is the costly part.
    std::vector<float> outline(size_t(m.width + 2 * pad) * (m.height + 2 * pad), 0.0f);
    int ow = m.width + 2 * pad;
    for (int py = -pad; py < m.height + pad; ++py)
        for (int px = -pad; px < m.width + pad; ++px)
            outline[size_t(py + pad) * ow + (px + pad)] = st.outline > 0 ? dilated(px, py) : m.at(px, py);
    auto outlineAt = [&](int px, int py) {
        if (px < -pad || py < -pad || px >= m.width + pad || py >= m.height + pad) return 0.0f;
        return outline[size_t(py + pad) * ow + (px + pad)];
    };
    int s = int(std::lround(st.shadow));
    for (int py = -pad; py < m.height + pad; ++py)
        for (int px = -pad; px < m.width + pad; ++px) {
            int cx = ox + px, cy = oy + py;
            // The order matters: shadow, then outline, then letter, each covering the one before.
            // The shadow is the outline shape moved s pixels right and down, at 85 percent.
            if (s > 0) canvas.blend(cx, cy, st.shadowColour, outlineAt(px - s, py - s) * 0.85f);
            if (st.outline > 0) canvas.blend(cx, cy, st.outlineColour, outlineAt(px, py));
            canvas.blend(cx, cy, fill(float(cx) + 0.5f, float(cy) + 0.5f), m.at(px, py));
        }
    return m.width;
}

// ---------------------------------------------------------------- index reduction

Indexed reduce(const Canvas& c, const formats::Palette& pal, const std::vector<int>& allowed, int transparent,
               float dither) {
    // Turns the canvas into palette indexes with an ordered 8 x 8 dither. The threshold depends
    // only on the pixel's position, so equal input gives equal output.
    static const int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    // One entry for each colour at 6 bits a channel, 64 * 64 * 64 in all; -1 marks an entry not
    // yet searched.
    std::vector<int16_t> cache(1 << 18, -1);
    std::vector<int> usable;
    for (int i : allowed)
        if (i != transparent) usable.push_back(i);
    auto nearest = [&](int r, int g, int b) {
        int key = (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2);
        if (cache[key] >= 0) return uint8_t(cache[key]);
        // Searches for the middle of the 4-wide step, 202 for 200..203, so a cached answer does
        // not depend on which colour asked first.
        int qr = (r & ~3) + 2, qg = (g & ~3) + 2, qb = (b & ~3) + 2;
        long best = -1;
        int bestIndex = usable.front();
        for (int i : usable) {
            long dr = qr - pal[i].red, dg = qg - pal[i].green, db = qb - pal[i].blue;
            // A weighted squared distance in which green counts most and blue least. On a tie the
            // index listed first wins.
            long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (best < 0 || d < best) best = d, bestIndex = i;
        }
        cache[key] = int16_t(bestIndex);
        return uint8_t(bestIndex);
    };
    Indexed out{c.width(), c.height(), std::vector<uint8_t>(size_t(c.width()) * c.height())};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            uint8_t& o = out.pixels[size_t(y) * c.width() + x];
            // The palette has no partial transparency, so soft edges are cut at half alpha.
            if (c.alpha(x, y) < 0.5f) {
                o = uint8_t(transparent);
                continue;
            }
            // Ranges from about -0.49 to 0.49. At dither 1 it shifts a channel by at most 6
            // levels, and all three channels move together; dither 0 turns it off.
            float t = (bayer[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f;
            float amount = 12.0f * dither * t;
            Rgb p = c.at(x, y);
            auto q = [&](float v) { return std::clamp(int(std::lround(v + amount)), 0, 255); };
            o = nearest(q(p.r), q(p.g), q(p.b));
        }
    return out;
}

// ---------------------------------------------------------------- files

std::vector<uint8_t> encodePcx(const Indexed& img, const formats::Palette& pal) {
    std::vector<uint8_t> out(128, 0);
    // PCX lines have an even length: a width of 5 is stored as 6 bytes, the last one staying 0.
    int bytesPerLine = (img.width + 1) & ~1;
    auto word = [&](size_t at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version 3.0 with a 256-colour palette
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    // The header holds the last column and row, not the size.
    word(8, img.width - 1);
    word(10, img.height - 1);
    word(12, 72);
    word(14, 72);
    out[65] = 1;  // planes
    word(66, bytesPerLine);
    word(68, 1);  // colour palette
    std::vector<uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < img.height; ++y) {
        std::copy_n(img.pixels.begin() + size_t(y) * img.width, img.width, line.begin());
        for (int x = 0; x < bytesPerLine;) {
            int run = 1;
            while (x + run < bytesPerLine && run < 63 && line[x + run] == line[x]) ++run;
            // The top two bits mark a count, and the other six hold up to 63. Five bytes of 7
            // become C5 07. A single byte from 0xC0 up also needs a count, C1 before it, or it
            // would be read as one itself.
            if (run > 1 || line[x] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
            out.push_back(line[x]);
            x += run;
        }
    }
    // Readers look for this marker 769 bytes before the end, so the palette must have 256 entries.
    out.push_back(12);
    for (auto e : pal) out.insert(out.end(), {e.red, e.green, e.blue});
    return out;
}

std::string encodePal(const formats::Palette& pal) {
    std::string out;
    for (auto e : pal)
        out += std::to_string(e.red) + " " + std::to_string(e.green) + " " + std::to_string(e.blue) + "\r\n";
    return out;
}

// Expects three bytes a pixel, rows from the top with no padding.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgbBytes) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with its filter type; 0 means unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), rgbBytes.begin() + size_t(y) * width * 3, rgbBytes.begin() + size_t(y + 1) * width * 3);
    }
    // zlen goes in as the worst-case size and comes back as the real one, to which the buffer is
    // then cut.
    uLongf zlen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(zlen);
    compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 6);
    z.resize(zlen);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        // The length, high byte first, counts the data alone, while the checksum covers the type
        // and the data.
        uint32_t n = uint32_t(data.size());
        out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    // After the size: 8 bits a channel, colour type 2 for RGB, the standard compression and filter
    // methods, no interlacing.
    std::vector<uint8_t> ihdr = {uint8_t(width >> 24),
                                 uint8_t(width >> 16),
                                 uint8_t(width >> 8),
                                 uint8_t(width),
                                 uint8_t(height >> 24),
                                 uint8_t(height >> 16),
                                 uint8_t(height >> 8),
                                 uint8_t(height),
                                 8,
                                 2,
                                 0,
                                 0,
                                 0};
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// Replaces an existing file; binary mode keeps line ends as given. Throws when the file cannot be
// opened.
void writeFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace demo
