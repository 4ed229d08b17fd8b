/*
 * Turns the state of one pad into game-port counts and into keys in the BIOS keyboard buffer. Each
 * update writes the port, then compares what is held now with what the update before left in the
 * mapper, so a key is typed at the press and a held arrow again only when its time has come. A
 * release centres the port and forgets what was held.
 */
#include "platform/host/pad_map.h"

#include <algorithm>

#include "platform/bios/bios.h"

namespace pc::internal {
namespace {

constexpr double kDirectionThreshold = 0.5;  // of the stick's travel
constexpr double kFirstRepeatMs = 400;
constexpr double kRepeatMs = 110;
constexpr uint32_t kDirections = kPadUp | kPadDown | kPadLeft | kPadRight;

constexpr uint8_t kScanEnter = 0x1C, kScanEsc = 0x01;
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D;

void typeKey(uint8_t scan) {
    auto& kb = keyboard();
    if (uint16_t word = biosKeyFromScan(scan, kb.shiftState)) kb.push(word);
}

// The D-pad, or the left stick pushed past the threshold.
uint32_t directionsOf(const PadState& pad) {
    uint32_t d = pad.buttons & kDirections;
    if (pad.leftY < -kDirectionThreshold) d |= kPadUp;
    if (pad.leftY > kDirectionThreshold) d |= kPadDown;
    if (pad.leftX < -kDirectionThreshold) d |= kPadLeft;
    if (pad.leftX > kDirectionThreshold) d |= kPadRight;
    return d;
}

}  // namespace

// The added 0.5 makes the cast round to the nearest count: 0.3 gives 10 + 1.3 * 200 + 0.5 = 270.5,
// so 270.
uint16_t gamePortCount(double axis) { return uint16_t(10 + (std::clamp(axis, -1.0, 1.0) + 1.0) * 200.0 + 0.5); }

void PadMapper::update(const PadState& pad, bool programReadsPort, double nowMs) {
    // A D-pad direction is the stick at its end.
    auto axis = [&](double stick, uint32_t minus, uint32_t plus) {
        if (pad.buttons & minus) return -1.0;
        if (pad.buttons & plus) return 1.0;
        return stick;
    };
    auto& g = gamePort();
    g.axes[0] = gamePortCount(axis(pad.leftX, kPadLeft, kPadRight));
    g.axes[1] = gamePortCount(axis(pad.leftY, kPadUp, kPadDown));
    g.axes[2] = gamePortCount(pad.rightX);
    g.axes[3] = gamePortCount(pad.rightY);
    g.buttons = uint8_t(pad.buttons & (kPadA | kPadB | kPadX | kPadY));

    // Stick and D-pad share the direction bits, so going from one to the other in the same
    // direction is no new press.
    uint32_t now = (pad.buttons & ~kDirections) | directionsOf(pad);
    uint32_t pressed = now & ~held_;
    if (pressed & kPadStart) typeKey(kScanEnter);
    if (pressed & kPadBack) typeKey(kScanEsc);
    if (!programReadsPort) {
        if (pressed & kPadA) typeKey(kScanEnter);
        if (pressed & kPadB) typeKey(kScanEsc);
        uint32_t directions = now & kDirections;
        // Only an unchanged set of directions repeats. Down held from 0 ms types at 0, 400 and
        // 510; adding Right types Right alone and starts the 400 ms pause again.
        bool repeat = directions && (directions == (held_ & kDirections)) && nowMs >= repeatAt_;
        uint32_t typed = repeat ? directions : pressed & kDirections;
        if (typed) repeatAt_ = nowMs + (repeat ? kRepeatMs : kFirstRepeatMs);
        if (typed & kPadUp) typeKey(kScanUp);
        if (typed & kPadDown) typeKey(kScanDown);
        if (typed & kPadLeft) typeKey(kScanLeft);
        if (typed & kPadRight) typeKey(kScanRight);
    }
    held_ = now;
}

void PadMapper::release() {
    auto& g = gamePort();
    std::fill(std::begin(g.axes), std::end(g.axes), gamePortCount(0));
    g.buttons = 0;
    held_ = 0;
}

}  // namespace pc::internal
