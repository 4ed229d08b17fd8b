// A test machine with the graphics set up in one screen mode: XMS found, the mode
// switched on, frame buffer and scratch buffer allocated. For unit tests only.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/xms.h"
#include "formats/obr.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "platform/devices/video/vga.h"
#include "platform/test_machine.h"

namespace graphics_testing {

class GraphicsMachine {
public:
    explicit GraphicsMachine(VideoMode mode, pc::MachineConfig config = {}) : t_(config) {
        settings = Settings{};
        settings.windowGranularityShift = 16;
        settings.windowOffsetMask = 0xFFFF;
        resetGraphicsState();
        startExtendedMemory();
        graphicsState().videoMode = mode;
        if (mode == kVgaMode) setVgaMode();
        else setVesaMode();
        allocateFrameBuffer();
    }
    ~GraphicsMachine() { resetGraphicsState(); }
    pc::testing::TestMachine& test() { return t_; }

    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        std::filesystem::path path = t_.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The font picture from a shade for every cell (codes 0..319), glyph column, row.
    void writeFont(const std::function<uint8_t(int cell, int gx, int gy)>& shade) const {
        formats::ObrImage font{{639, 47}, std::vector<uint8_t>(640 * 48)};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 640; ++x)
                font.pixels[size_t(y) * 640 + size_t(x)] = shade((y / 12) * 80 + x / 8, x % 8, y % 12);
        write("GRAFIKA/fontsvga.obr", formats::encodeObr(font));
    }

    // What the screen shows now, in the mode's own resolution.
    std::vector<uint8_t> screen() const {
        pc::internal::ScreenImage image;
        if (!pc::internal::captureGraphicsScreen(image)) return {};
        return image.pixels;
    }

    // The frame buffer in the mode's own resolution.
    static uint8_t frame(int column, int row) { return frameRow(row)[column]; }
    static void fillFrame(uint8_t colour) {
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < frameWidth(); ++column) frameRow(row)[column] = colour;
    }

private:
    pc::testing::TestMachine t_;
};

}  // namespace graphics_testing
