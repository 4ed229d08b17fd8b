// Files the end-to-end tests write for the programs, made with formats/, and readers
// for what the programs leave: WAV captures, BMP snaps and screenshots, text dumps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "formats/ssp.h"

namespace fixtures {

// ---------------------------------------------------------------- written for the programs

// An OBR picture of width x height whose pixel (x, y) is colourAt(x, y).
std::string obr(int width, int height, const std::function<uint8_t(int x, int y)>& colourAt);
// An OBR picture of one colour.
std::string solidObr(int width, int height, uint8_t colour);

std::string ssp(const formats::Palette& palette);

// A WAV file of 8-bit mono samples at the card's 10,989 a second, all `value`: the
// 46-byte header the sound slots skip, then the samples.
std::string wav(size_t samples, uint8_t value);

// A CMF song at 96 ticks a second: one organ note (69 unless told) held for
// `noteTicks` on channel 0, then `restTicks` of silence before the end.
std::string oneNoteCmf(uint32_t noteTicks, uint32_t restTicks = 0, uint8_t note = 69);

// The settings file a first run of the front end writes (made once per test program).
const std::string& defaultSettings();
// The default settings with some bytes changed.
std::string settingsWith(const std::map<size_t, uint8_t>& changes);

// ---------------------------------------------------------------- read back

// The little-endian number of `count` bytes at `at`.
uint32_t le(std::span<const uint8_t> bytes, size_t at, int count);
uint32_t le(const std::string& bytes, size_t at, int count);

// The samples of a capture (8-bit unsigned or 16-bit signed), after the 44-byte header.
std::vector<int> wavSamples(const std::string& wav);

// An 8-bit BMP, as F10 writes it (OS/2 header) or as `snap` does (Windows header).
struct Bmp {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;                  // top row first
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue of each entry
    explicit operator bool() const { return width > 0; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int count(uint8_t colour) const;
    // Red, green, blue of a palette entry.
    std::array<uint8_t, 3> colour(int index) const { return palette.at(size_t(index)); }
};
// An empty Bmp when the bytes are no 8-bit BMP or end before the last row.
Bmp readBmp(const std::string& bytes);

// The rows of a text screen dump.
std::vector<std::string> screenRows(const std::string& dump);
// `count` screen characters of a dump row from column x of row y (both 1-based).
std::string at(const std::vector<std::string>& rows, int x, int y, size_t count);

}  // namespace fixtures
