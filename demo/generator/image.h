// Drawing for the demo pictures: a floating-point RGB canvas with coverage, shapes
// with smooth edges, FreeType text, and the reduction to 8-bit palette pictures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ssp.h"

namespace demo {

struct Rgb {
    float r = 0, g = 0, b = 0;
};
Rgb mix(Rgb a, Rgb b, float t);  // t = 0 gives a
Rgb scale(Rgb a, float k);
Rgb rgb(int r, int g, int b);

using Shader = std::function<Rgb(float x, float y)>;
Shader solid(Rgb c);
// A vertical gradient through colour stops at relative heights 0..1 of [y0, y1].
Shader verticalStops(float y0, float y1, std::vector<std::pair<float, Rgb>> stops);
// The classic chrome of title letters: sky blue, white at the horizon, brown below.
Shader chrome(float top, float bottom);

class Canvas {
public:
    Canvas(int w, int h, Rgb fill = {}, float alpha = 1.0f);
    int width() const { return w_; }
    int height() const { return h_; }
    Rgb& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
    Rgb at(int x, int y) const { return px_[size_t(y) * w_ + x]; }
    float alpha(int x, int y) const { return alpha_[size_t(y) * w_ + x]; }
    void setAlpha(int x, int y, float a) { alpha_[size_t(y) * w_ + x] = a; }

    // Covers pixel (x, y) by `cover` (0..1) with the shader's colour; `opaque` also
    // raises the pixel's own coverage, so that it is not transparent any more.
    void blend(int x, int y, Rgb c, float cover, bool opaque = true);
    void fillRect(int x0, int y0, int x1, int y1, const Shader& s);  // inclusive
    // Any shape given by a signed distance (negative inside) over a bounding box.
    void fillShape(int x0, int y0, int x1, int y1, const std::function<float(float, float)>& sdf, const Shader& s,
                   float opacity = 1.0f);
    void roundRect(float x0, float y0, float x1, float y1, float radius, const Shader& s, float opacity = 1.0f);
    void roundFrame(float x0, float y0, float x1, float y1, float radius, float thickness, const Shader& s,
                    float opacity = 1.0f);
    void circle(float cx, float cy, float r, const Shader& s, float opacity = 1.0f);
    void ring(float cx, float cy, float r, float thickness, const Shader& s, float opacity = 1.0f);
    void line(float x0, float y0, float x1, float y1, float width, const Shader& s, float opacity = 1.0f);
    void polygon(const std::vector<std::pair<float, float>>& points, const Shader& s, float opacity = 1.0f);
    // Pastes another canvas where it has coverage.
    void paste(const Canvas& other, int x, int y);

private:
    int w_, h_;
    std::vector<Rgb> px_;
    std::vector<float> alpha_;
};

// Text rendered by FreeType into a coverage mask.
struct TextMask {
    int width = 0, height = 0;
    int baseline = 0;
    std::vector<float> cover;
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : cover[size_t(y) * width + x];
    }
};

enum class Face { Sans, SansBold, SansCondensedBold, SerifBold, Mono };
TextMask renderText(std::string_view utf8, Face face, float pixelSize, float spacing = 0.0f);
// Letters in the style of the game's titles: a dark outline of `outline` pixels, a drop
// shadow, the fill from the shader. (x, y) is the top-left of the text's box; `anchor`
// 0 left, 1 centre, 2 right.
struct TextStyle {
    Face face = Face::SansBold;
    float size = 20;
    float spacing = 0;
    Rgb outlineColour = {5, 5, 12};
    float outline = 1.0f;
    float shadow = 0.0f;  // offset of the shadow down and right, 0 = none
    Rgb shadowColour = {0, 0, 0};
    int anchor = 0;
};
// Returns the drawn width.
int drawText(Canvas& canvas, std::string_view utf8, float x, float y, const TextStyle& style, const Shader& fill);

// Index reduction. `allowed` lists the palette entries a picture may use; pixels with
// coverage below one half become `transparent`.
struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
Indexed reduce(const Canvas& canvas, const formats::Palette& palette, const std::vector<int>& allowed, int transparent,
               float dither = 1.0f);

// Files.
std::vector<uint8_t> encodePcx(const Indexed& image, const formats::Palette& palette);
std::string encodePal(const formats::Palette& palette);
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);
void writeFile(const std::string& path, std::string_view bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace demo
