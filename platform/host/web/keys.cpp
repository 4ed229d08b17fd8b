/*
 * Turns the browser's KeyboardEvent.code names into PC scan codes and BIOS shift bits. The two
 * lookups are separate and keep no state: ordinary keys come from a sorted table, while Shift,
 * Ctrl and Alt are absent from it and are answered by comparing names. Both return 0 for a name
 * they do not know, so a caller can ask one and then the other.
 */
#include "platform/host/web/keys.h"

#include <algorithm>
#include <iterator>

#include "platform/bios/bios.h"

namespace pc::internal {
namespace {

// Several names may share a scan code, without a mark for the extended key: ArrowUp and Numpad8
// both give 0x48.
struct KeyScan {
    std::string_view code;
    uint8_t scan;
};

// Sorted by code, for a binary search.
constexpr KeyScan kKeys[] = {
    {"ArrowDown", 0x50},
    {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D},
    {"ArrowUp", 0x48},
    {"Backquote", 0x29},
    {"Backslash", 0x2B},
    {"Backspace", 0x0E},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Comma", 0x33},
    {"Delete", 0x53},
    {"Digit0", 0x0B},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"End", 0x4F},
    {"Enter", 0x1C},
    {"Equal", 0x0D},
    {"Escape", 0x01},
    {"F1", 0x3B},
    {"F10", 0x44},
    {"F11", 0x57},
    {"F12", 0x58},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"Home", 0x47},
    {"Insert", 0x52},
    {"IntlBackslash", 0x56},
    {"KeyA", 0x1E},
    {"KeyB", 0x30},
    {"KeyC", 0x2E},
    {"KeyD", 0x20},
    {"KeyE", 0x12},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyI", 0x17},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"KeyM", 0x32},
    {"KeyN", 0x31},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"KeyQ", 0x10},
    {"KeyR", 0x13},
    {"KeyS", 0x1F},
    {"KeyT", 0x14},
    {"KeyU", 0x16},
    {"KeyV", 0x2F},
    {"KeyW", 0x11},
    {"KeyX", 0x2D},
    {"KeyY", 0x15},
    {"KeyZ", 0x2C},
    {"Minus", 0x0C},
    {"Numpad0", 0x52},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadAdd", 0x4E},
    {"NumpadDecimal", 0x53},
    {"NumpadDivide", 0x35},
    {"NumpadEnter", 0x1C},
    {"NumpadMultiply", 0x37},
    {"NumpadSubtract", 0x4A},
    {"PageDown", 0x51},
    {"PageUp", 0x49},
    {"Period", 0x34},
    {"Quote", 0x28},
    {"Semicolon", 0x27},
    {"Slash", 0x35},
    {"Space", 0x39},
    {"Tab", 0x0F},
};

// Stops the build when a new key is put in the wrong place, which would make the binary search
// miss entries. The order is by character, not by number: "F10" stands before "F2".
static_assert(std::is_sorted(std::begin(kKeys), std::end(kKeys),
                             [](const KeyScan& a, const KeyScan& b) { return a.code < b.code; }));

}  // namespace

// The search gives the first entry not below `code`, which need not be equal: "F13" lands on "F2",
// so the name is compared again and the result is 0. No entry has scan code 0.
uint8_t scanCodeOfKey(std::string_view code) {
    auto it = std::lower_bound(std::begin(kKeys), std::end(kKeys), code,
                               [](const KeyScan& k, std::string_view c) { return k.code < c; });
    return it != std::end(kKeys) && it->code == code ? it->scan : 0;
}

// The two Shift keys have a bit each; left and right Ctrl share one, and so do left and right Alt.
uint16_t shiftBitOfKey(std::string_view code) {
    if (code == "ShiftLeft") return kShiftLeft;
    if (code == "ShiftRight") return kShiftRight;
    if (code == "ControlLeft" || code == "ControlRight") return kShiftCtrl;
    if (code == "AltLeft" || code == "AltRight") return kShiftAlt;
    return 0;
}

}  // namespace pc::internal
