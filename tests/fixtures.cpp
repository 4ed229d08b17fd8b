/*
 * Builds input files as byte strings and takes apart what the programs leave behind, so a test can
 * compare plain values. The picture, palette and song builders fill a structure from formats and
 * pass its encoded bytes through text(), while wav() lays out its header by hand. The default
 * settings come from a real run of the front end, kept for the life of the test program, and
 * settingsWith() patches copies of them. The BMP reader takes its header fields through le().
 */
#include "tests/fixtures.h"

#include <algorithm>
#include <sstream>

#include "formats/cmf.h"
#include "formats/test_cmf.h"
#include "formats/obr.h"
#include "tests/e2e.h"

namespace fixtures {

namespace {

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

}  // namespace

std::string obr(int width, int height, const std::function<uint8_t(int x, int y)>& colourAt) {
    formats::ObrImage image;
    // The header holds each size less one, so a 320 x 200 picture stores 319 and 199.
    image.header = {uint16_t(width - 1), uint16_t(height - 1)};
    image.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels[size_t(y) * size_t(width) + size_t(x)] = colourAt(x, y);
    return text(formats::encodeObr(image));
}

std::string solidObr(int width, int height, uint8_t colour) {
    return obr(width, height, [colour](int, int) { return colour; });
}

std::string ssp(const formats::Palette& palette) { return text(formats::encodeSsp(palette)); }

std::string wav(size_t samples, uint8_t value) {
    // Samples start at 46, two bytes later than wavSamples() begins reading, so that reader does
    // not suit these files.
    std::string w(46, '\0');
    w.replace(0, 4, "RIFF");
    w.replace(8, 8, "WAVEfmt ");
    put16(w, 22, 1);
    put16(w, 24, 10989);
    w[34] = 8;
    w.replace(38, 4, "data");
    uint32_t size = uint32_t(samples);
    for (int i = 0; i < 4; ++i) w[42 + size_t(i)] = char(size >> (8 * i));
    return w + std::string(samples, char(value));
}

std::string oneNoteCmf(uint32_t noteTicks, uint32_t restTicks, uint8_t note) {
    formats::CmfSong song;
    song.instruments = {formats::testing::pureToneInstrument()};
    // Each event's first number is the ticks since the event before it, so the note-off carries
    // noteTicks and the end mark restTicks.
    song.events = {{0, {0xC0, 0x00}},
                   {0, {0x90, note, 0x7F}},
                   {noteTicks, {0x80, note, 0x00}},
                   {restTicks, {0xFF, 0x2F, 0x00}}};
    return text(formats::encodeCmf(song));
}

const std::string& defaultSettings() {
    // The run happens on the first call only; the bytes are read before its folder goes out of
    // scope.
    static const std::string cfg = [] {
        e2e::Folder f;
        e2e::run(f, "frontend", {}, "wait 1\nkey Esc\nwait 20\nkey Esc\n");
        return f.read("korvanda.cfg");
    }();
    return cfg;
}

std::string settingsWith(const std::map<size_t, uint8_t>& changes) {
    // Works on a copy, so the shared default stays unchanged. Offsets past the end are ignored and
    // the size never changes.
    std::string cfg = defaultSettings();
    for (auto [at, v] : changes)
        if (at < cfg.size()) cfg[at] = char(v);
    return cfg;
}

uint32_t le(std::span<const uint8_t> bytes, size_t at, int count) {
    uint32_t v = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234.
    for (int i = count - 1; i >= 0; --i) v = v << 8 | bytes[at + size_t(i)];
    return v;
}

uint32_t le(const std::string& bytes, size_t at, int count) {
    return le(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), at, count);
}

std::vector<int> wavSamples(const std::string& b) {
    std::vector<int> out;
    if (b.size() < 44) return out;
    int bits = uint8_t(b[34]);
    // An incomplete last sample is dropped. Bytes FF FF give -1 at 16 bits, while 8-bit values
    // stay 0 to 255.
    for (size_t i = 44; i + size_t(bits / 8) <= b.size(); i += size_t(bits / 8))
        out.push_back(bits == 8 ? uint8_t(b[i]) : int16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
    return out;
}

int Bmp::count(uint8_t colour) const { return int(std::count(pixels.begin(), pixels.end(), colour)); }

Bmp readBmp(const std::string& b) {
    Bmp bmp;
    if (b.size() < 26 || b.substr(0, 2) != "BM") return bmp;
    uint32_t offset = le(b, 10, 4);
    // A header size of 12 marks the OS/2 form, whose width and height take two bytes each instead
    // of four.
    bool core = le(b, 14, 4) == 12;
    int w = int(core ? le(b, 18, 2) : le(b, 18, 4));
    int h = int(core ? le(b, 20, 2) : le(b, 22, 4));
    // Rows are padded to a multiple of four bytes: width 321 takes 324.
    size_t stride = (size_t(w) + 3) & ~size_t(3);
    // Leaves before width is set, so the result tests as false.
    if (b.size() < offset + stride * size_t(h)) return bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.pixels.resize(size_t(w) * size_t(h));
    // The file stores the bottom row first, so y = 0 is copied from stored row h - 1.
    for (int y = 0; y < h; ++y)
        std::copy_n(b.begin() + long(offset + stride * size_t(h - 1 - y)), w, bmp.pixels.begin() + long(y) * w);
    // Blue, green, red entries of 3 bytes after an OS/2 header, of 4 after a Windows one.
    size_t paletteAt = core ? 26 : 54, entry = core ? 3 : 4;
    for (size_t p = paletteAt; p + entry <= offset && bmp.palette.size() < 256; p += entry)
        bmp.palette.push_back({uint8_t(b[p + 2]), uint8_t(b[p + 1]), uint8_t(b[p])});
    return bmp;
}

std::vector<std::string> screenRows(const std::string& dump) {
    std::vector<std::string> rows;
    std::istringstream in(dump);
    std::string row;
    while (std::getline(in, row)) rows.push_back(row);
    return rows;
}

std::string at(const std::vector<std::string>& rows, int x, int y, size_t count) {
    if (y < 1 || size_t(y) > rows.size()) return "<no row>";
    const std::string& r = rows[size_t(y - 1)];
    std::string out;
    size_t column = 1;
    for (size_t i = 0; i < r.size(); ++column) {
        auto b = uint8_t(r[i]);
        // The lead byte of a UTF-8 character tells its length, so a two-byte letter still counts
        // as one column.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (column >= size_t(x) && column < size_t(x) + count) out += r.substr(i, len);
        i += len;
    }
    return out;
}

}  // namespace fixtures
