// A machine with the frame buffer of one mode, for the graphics tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "formats/obr.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "platform/devices/video/vga.h"
#include "platform/test_machine.h"

namespace graphics_test {

// Sets up a test machine in one graphics mode with a cleared frame buffer, then lets tests
// exchange files with it and look at pixels. The constructor resets the shared settings and
// graphics state first, so a test does not depend on what an earlier one left there. Files go
// through the machine's host paths; pixels come from the frame buffer or a screen capture.
class Screen {
public:
    explicit Screen(VideoMode mode, pc::MachineConfig config = {}, uint8_t granularityShift = 16) : machine_(config) {
        settings = Settings{};
        settings.windowGranularityShift = granularityShift;
        updateWindowOffsetMask();
        settings.colourDisplay = true;
        resetGraphicsState();
        graphicsState().videoMode = mode;
        if (mode == kVgaMode) setVgaMode();
        else setVesaMode();
        allocateFrameBuffer();
        clearFrame();
    }
    ~Screen() {
        freeFrameBuffer();
        freeFont();
    }

    pc::testing::TestMachine& machine() { return machine_; }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the file can be
        // read back at once.
        std::ofstream(machine_.host(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> readFile(const std::string& name) {
        std::ifstream in(machine_.host(name), std::ios::binary);
        // A file that cannot be opened gives an empty vector, just as an empty file does.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // A picture whose pixel (column, row) is `pixel(column, row)`.
    template <typename Pixel>
    void writePicture(const std::string& name, int width, int height, Pixel pixel) {
        formats::ObrImage image;
        // The header holds the last column and row, not the size: 640 by 48 is stored as {639,
        // 47}.
        image.header = {uint16_t(width - 1), uint16_t(height - 1)};
        image.pixels.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.pixels[size_t(y) * width + x] = uint8_t(pixel(x, y));
        writeFile(name, formats::encodeObr(image));
    }

    // A frame-buffer pixel in the mode's own resolution.
    static uint8_t at(int column, int row) { return frameRow(row)[column]; }

    // Bounding box of the pixels that are not 0, in the mode's own resolution.
    struct Box {
        // Edges are inclusive; -1 in all four means that no pixel was set.
        int left = -1, top = -1, right = -1, bottom = -1;
        bool operator==(const Box&) const = default;
    };
    static Box drawnBox() {
        Box b;
        for (int y = 0; y < frameHeight(); ++y)
            for (int x = 0; x < frameWidth(); ++x)
                if (at(x, y)) {
                    // Rows run downwards, so the first hit fixes top and the latest gives bottom.
                    // Pixels (5, 2) and (3, 4) give left 3, top 2, right 5, bottom 4.
                    if (b.left < 0 || x < b.left) b.left = x;
                    if (b.right < x) b.right = x;
                    if (b.top < 0) b.top = y;
                    b.bottom = y;
                }
        return b;
    }

    static pc::internal::ScreenImage screen() {
        pc::internal::ScreenImage image;
        pc::internal::captureGraphicsScreen(image);
        return image;
    }

private:
    pc::testing::TestMachine machine_;
};

}  // namespace graphics_test
