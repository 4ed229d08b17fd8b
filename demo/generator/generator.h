// The demo content generator: everything the front end reads, drawn, synthesized and
// composed from the sources in this folder. Pictures are written as PCX files and
// palettes as PAL text for the asset tool chain; the rest in its final form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/generator/image.h"
#include "demo/generator/palettes.h"

namespace demo {

// A folder of the output and what goes into it.
class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // Writes "<folder>/<name>.pcx"; folder "" is the root.
    void picture(const std::string& folder, const std::string& name, const Canvas& canvas, PaletteId palette,
                 int transparent, float dither = 1.0f);
    void picture(const std::string& folder, const std::string& name, const Indexed& image, PaletteId palette);
    void palette(const std::string& folder, const std::string& name, PaletteId palette);
    void file(const std::string& relative, const std::vector<uint8_t>& bytes);
    void file(const std::string& relative, const std::string& bytes);
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

Indexed makeFontSheet();
void makeMenuPictures(Output& out);  // GRAFIKA, kurzor, the menu palettes
void makeSounds(Output& out);        // ZVUKY
std::vector<uint8_t> makeMenuMusic();
std::vector<uint8_t> makeIntroMusic();
void makeIntro(Output& out);  // intro.ssv and INTRO
// texty.def from the UTF-8 source; throws when a text does not fit its line.
std::vector<uint8_t> makeTextTable(const std::string& sourcePath);

// 8-bit unsigned mono samples at the card's rate, as a WAV file whose data starts at
// byte 46 (an 18-byte format chunk).
inline constexpr int kCardRate = 10989;
std::vector<uint8_t> encodeWav(const std::vector<float>& samples);  // -1..1
std::vector<uint8_t> introEngineSound();
std::vector<uint8_t> introHitSound();

// Screens composed from a finished demo folder, as PNG files, for looking at.
void writePreviews(const std::string& demoFolder, const std::string& outFolder);

}  // namespace demo
