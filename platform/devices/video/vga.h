// The graphics card: VGA (mode 13h, the DAC, input status) with a VESA BIOS and its
// banked window; what the screen shows, for the window host and for `snap`.
// Platform code only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::internal {

enum class ScreenMode : uint8_t { Text, Vga, Vesa };

inline constexpr uint32_t kVideoMemory = 0xA0000;  // A000:0000
inline constexpr uint32_t kWindowSize = 0x10000;
inline constexpr uint32_t kVesaCardMemory = 512 * 1024;
inline constexpr int kVesaWidth = 640, kVesaHeight = 400;
// Vertical retrace: 70 frames a second of the machine's clock, the retrace bit set
// for the first part of each frame (long enough for polls one quantum apart).
inline constexpr uint32_t kFramesPerSecond = 70;
inline constexpr uint32_t kRetraceClocks = 1065;

struct VideoCard {
    ScreenMode mode = ScreenMode::Text;
    std::array<uint8_t, 768> dac{};  // 6-bit red, green, blue per entry
    uint8_t writeIndex = 0, readIndex = 0;
    uint8_t writeComponent = 0, readComponent = 0;
    uint8_t pending[3] = {0, 0, 0};
    bool greySumming = false;
    std::vector<uint8_t> vesaMemory;
    uint32_t windowBase = 0;   // card address shown at A000:0000
    uint32_t granularity = 0;  // bytes
    uint32_t windowPosition = 0;
    uint64_t modeChanges = 0;  // counts mode sets, so hosts see a change
    // The last read of input status: when, and whether it found the retrace.
    uint64_t statusReadAt = kNever;
    bool statusInRetrace = false;
    uint64_t statusReadPoll = 0;  // the machine's count of polls at that read
    // Changes to the shown part of the card memory: their count, and per row of the
    // VESA screen the count at its last change (kept across machines, as hosts compare
    // counts).
    uint64_t changes = 0;
    std::array<uint64_t, kVesaHeight> rowChanged{};
    // The window's lends when it last matched the card memory, and the looks for display
    // that skipped comparing it since.
    uint64_t windowLendsSeen = 0;
    uint32_t looksSkipped = 0;
};

VideoCard& videoCard();

// Writes a colour register as the BIOS and the DAC port do, greyed while summing is on.
void storeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// The sum the BIOS stores for a colour while grey-scale summing is on.
uint8_t greyOf(uint8_t red, uint8_t green, uint8_t blue);
// In a vertical retrace at the machine's present moment.
bool inVerticalRetrace(uint64_t now);
// The first clock after `now` at which a vertical retrace begins.
uint64_t nextVerticalRetrace(uint64_t now);
// The first clock after `now` at which the retrace bit changes.
uint64_t nextRetraceEdge(uint64_t now);
// The moment the real clock must wake for a program that watches the retrace: while
// it reads input status, once the bit differs from what it read last (at once if it
// already does); after a read, the edge that ends the read's retrace or gap between
// two, unless the program has polled for other things many times since (it waits for
// something else); kNever for a program that has not read it since the last edge.
uint64_t retraceWake(uint64_t now, bool readingStatus, uint64_t pollsSinceRead = 0);

// Copies the 64 KiB at A000:0000 into the card memory at the window (before the
// window moves and before the screen is read); the rows that differed count as changed.
// For display only, the window is compared only when a pointer into it was handed out
// since it last matched, or at every 16th look (a write through a pointer kept from
// before is shown that late at most).
void flushVesaWindow(bool forDisplay = false);
void setVesaWindowPosition(uint32_t position);
void clearVesaMemory();

// What the screen shows: palette indices and the DAC; false in text mode unless a
// text renderer is set.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> dac{};
};
bool captureGraphicsScreen(ScreenImage& image);
// The same without a copy: the card's own memory, valid until the program runs on.
struct ScreenView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    const std::array<uint8_t, 768>* dac = nullptr;
    // Where the card counts its changes (the VESA screen): their count, and per row the
    // count at its last change. A row not changed after a count had the same pixels then.
    uint64_t changes = 0;
    const uint64_t* rowChanged = nullptr;
};
// `forDisplay`: for a host that shows the screen at its refresh (see flushVesaWindow).
bool viewGraphicsScreen(ScreenView& view, bool forDisplay = false);
// Set by the text screen when it can be drawn into a window (PC_TEXT=window).
extern std::function<bool(ScreenImage& image)> renderTextScreen;

// An 8-bit BMP of the image, the DAC's 6-bit colours widened to 8 bits.
std::vector<uint8_t> encodeScreenBmp(const ScreenImage& image);
bool writeScreenBmp(const ScreenImage& image, const std::string& hostPath);

void installVga(Machine& m);
void installVesa(Machine& m);

}  // namespace pc::internal
