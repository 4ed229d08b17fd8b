// The one record of every option, and its file korvanda.cfg (222 bytes).
#pragma once

#include <array>
#include <cstdint>

using InputBinding = uint16_t;    // high byte class, low byte value; 0 none
using JoystickBinding = uint8_t;  // button bits 1..15 or direction 10..90
using MouseBinding = uint8_t;     // button bits

// Coordinates as 16-bit words: the extremes of both axes, and a lowest and highest reading for the
// rest position. The file stores them in this declaration order.
struct JoystickCalibration {
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t xRestMin = 0, yRestMin = 0, xRestMax = 0, yRestMax = 0;
};

// Fields are grouped by subject here, not in file order, so they can be rearranged without
// touching the format. A new stored option also needs a call in walk and a larger
// kSettingsFileSize.
struct Settings {
    // Display and menus
    uint8_t initialVideoMode = 0;
    bool colourDisplay = false;
    bool waitForRetrace = false;
    // Between 1 and 31 once initSettings has run.
    uint8_t windowGranularityShift = 0;
    uint32_t windowOffsetMask = 0;  // derived, not stored
    bool showMenuHints = false;
    uint8_t menuHintColour = 0;
    bool normalTextStyle = false;
    bool normalCursor = false;
    uint8_t extraMouseRedrawLines = 0;
    uint8_t mouseTrackingCorner = 0;
    uint16_t screenshotCounter = 0;
    bool mainMenuEffect = false;
    bool intelligentDisplay = false;
    bool menuItemTransparency = false;
    bool animatedHints = false;
    uint8_t skippedAnimationFrames = 0;
    // At least 10 after initSettings; larger values up to 255 pass unchanged.
    uint8_t maxCarsOnTrack = 0;

    // Simulation graphics details
    bool lightGlowTransparency = false;
    bool effectsTransparency = false;
    bool lightAura = false;
    bool variousEffects = false;
    bool cabinMirror = false;
    bool sideMirrors = false;
    bool roadMarkings = false;
    bool roadShading = false;
    bool groundShading = false;
    bool drawHorizon = false;
    bool showCockpit = false;
    bool wireframeOnly = false;
    bool showGameObjects = false;
    bool showInfoReadouts = false;

    // Sound
    bool soundsEnabled = false;
    bool musicEnabled = false;
    uint8_t soundBlasterIrq = 0;
    uint8_t soundBlasterDma = 0;

    // Driving controls
    bool steeringNormal = false;
    bool throttleNormal = false;
    bool brakeNormal = false;
    bool clutchNormal = false;
    bool handbrakeToggles = false;
    bool arcadeGearbox = false;
    uint8_t pedalSwitchMode = 0;
    // Signed, stored as its two's complement byte: -2 becomes 0xFE.
    int8_t idleSpeed = 0;

    // Serial link
    bool linkMaster = false;
    uint8_t serialBaudIndex = 0;
    uint8_t serialParityIndex = 0;
    uint8_t serialPortIndex = 0;
    uint8_t serialIrqIndex = 0;
    uint8_t serialStopBitsIndex = 0;
    uint8_t serialDataBitsIndex = 0;

    // Input devices
    bool useJoystick = false;
    bool useMouse = false;
    // The accessors mask the index with 63, so the size has to stay 64 or the mask must change
    // with it.
    std::array<InputBinding, 64> keyBindings{};
    std::array<JoystickBinding, 14> joystickBindings{};
    std::array<MouseBinding, 9> mouseBindings{};
    JoystickCalibration joystickCalibration;
};

extern Settings settings;

inline constexpr uint32_t kSettingsFileSize = 222;
// The exit code of a run that ended normally but could not write korvanda.cfg.
inline constexpr int kSettingsNotSavedExitCode = 4;

void initSettings();
bool loadSettings();
bool saveSettings();
// Call after any change to windowGranularityShift, or the mask stays that of the former shift.
void updateWindowOffsetMask();
InputBinding getKeyBinding(int index);
void setKeyBinding(int index, InputBinding binding);

// The file image of a record and back, as loadSettings and saveSettings use them.
std::array<uint8_t, kSettingsFileSize> encodeSettings(const Settings& s);
// Leaves windowOffsetMask as it was, since the bytes do not carry it.
void decodeSettings(const std::array<uint8_t, kSettingsFileSize>& bytes, Settings& s);
