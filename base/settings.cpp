/*
 * Keeps the options in a global record and carries them to and from korvanda.cfg. One template,
 * walk, lists the stored fields in file order; Writer and Reader plug into it, so both directions
 * share one layout. initSettings is the entry: it fills in defaults, loads the file or writes a
 * first one, then clamps two values and derives the mask. Each save leaves its outcome in
 * lastSaveFailed, which the exit step turns into the run's exit code.
 */
#include "base/settings.h"

#include "platform/dos/dos.h"
#include "platform/machine/cp852.h"
#include "platform/runtime/file.h"

Settings settings;

namespace {

constexpr std::string_view kFileName = "korvanda.cfg";

// pos_ just moves forward, so the fields in walk must add up to no more than kSettingsFileSize
// bytes.
class Encoder {
public:
    explicit Encoder(std::array<uint8_t, kSettingsFileSize>& out) : out_(out) {}
    void byte(uint8_t v) { out_[pos_++] = v; }
    void flag(bool v) { byte(v ? 1 : 0); }
    // High byte first: 258 is stored as 1, 2.
    void word(uint16_t v) {
        byte(uint8_t(v >> 8));
        byte(uint8_t(v));
    }
    size_t pos() const { return pos_; }

private:
    std::array<uint8_t, kSettingsFileSize>& out_;
    size_t pos_ = 0;
};

class Decoder {
public:
    explicit Decoder(const std::array<uint8_t, kSettingsFileSize>& in) : in_(in) {}
    uint8_t byte() { return in_[pos_++]; }
    // The value 1 alone means true; 0, 2 and 255 read as false.
    bool flag() { return byte() == 1; }
    uint16_t word() {
        // Taken in its own statement because C++ does not fix which operand of | is evaluated
        // first; in one expression the two bytes could swap.
        uint16_t hi = byte();
        return uint16_t((hi << 8) | byte());
    }

private:
    const std::array<uint8_t, kSettingsFileSize>& in_;
    size_t pos_ = 0;
};

// One description of the layout, walked by the reader and the writer alike.
template <typename Io, typename S>
void walk(Io& io, S& s) {
    // The order of these calls is the file format: adding, removing or moving one shifts the later
    // offsets, and existing files would then be read into the wrong fields.
    io.byte(s.initialVideoMode);
    io.byte(s.mouseTrackingCorner);
    io.byte(s.extraMouseRedrawLines);
    io.byte(s.windowGranularityShift);
    io.byte(s.menuHintColour);
    io.flag(s.colourDisplay);
    io.flag(s.normalTextStyle);
    io.flag(s.soundsEnabled);
    io.flag(s.musicEnabled);
    io.flag(s.useJoystick);
    io.flag(s.useMouse);
    io.flag(s.waitForRetrace);
    io.flag(s.mainMenuEffect);
    io.flag(s.normalCursor);
    io.flag(s.showMenuHints);
    io.byte(s.idleSpeed);
    io.byte(s.soundBlasterIrq);
    io.byte(s.soundBlasterDma);
    io.word(s.screenshotCounter);
    for (auto& k : s.keyBindings) io.word(k);
    // Two bytes at offsets 148 and 149 that repeat the throttle and steering flags. Reading skips
    // them and takes the values from 151 and 150.
    io.filler(s.throttleNormal, s.steeringNormal);
    io.flag(s.steeringNormal);
    io.flag(s.throttleNormal);
    io.flag(s.brakeNormal);
    io.flag(s.clutchNormal);
    io.flag(s.handbrakeToggles);
    io.flag(s.arcadeGearbox);
    io.byte(s.pedalSwitchMode);
    io.byte(s.mouseBindings[0]);
    io.byte(s.mouseBindings[1]);
    // Entry 3 comes before entry 2 in the file, at offsets 159 and 160.
    io.byte(s.mouseBindings[3]);
    io.byte(s.mouseBindings[2]);
    for (int i = 4; i <= 8; ++i) io.byte(s.mouseBindings[size_t(i)]);
    for (auto& j : s.joystickBindings) io.byte(j);
    auto& c = s.joystickCalibration;
    io.word(c.xMin);
    io.word(c.yMin);
    io.word(c.xMax);
    io.word(c.yMax);
    io.word(c.xRestMin);
    io.word(c.yRestMin);
    io.word(c.xRestMax);
    io.word(c.yRestMax);
    io.byte(s.skippedAnimationFrames);
    io.byte(s.maxCarsOnTrack);
    io.flag(s.lightGlowTransparency);
    io.flag(s.effectsTransparency);
    io.flag(s.lightAura);
    io.flag(s.variousEffects);
    io.flag(s.cabinMirror);
    io.flag(s.sideMirrors);
    io.flag(s.roadMarkings);
    io.flag(s.roadShading);
    io.flag(s.groundShading);
    io.flag(s.drawHorizon);
    io.flag(s.wireframeOnly);
    io.flag(s.showGameObjects);
    io.flag(s.showCockpit);
    io.flag(s.intelligentDisplay);
    io.flag(s.showInfoReadouts);
    io.flag(s.animatedHints);
    io.flag(s.menuItemTransparency);
    io.flag(s.linkMaster);
    io.byte(s.serialBaudIndex);
    io.byte(s.serialParityIndex);
    io.byte(s.serialPortIndex);
    io.byte(s.serialIrqIndex);
    io.byte(s.serialStopBitsIndex);
    io.byte(s.serialDataBitsIndex);
}

struct Writer {
    Encoder e;
    void byte(uint8_t v) { e.byte(v); }
    // The signed overloads serve idleSpeed: -2 is stored as 0xFE and comes back as -2.
    void byte(int8_t v) { e.byte(uint8_t(v)); }
    void flag(bool v) { e.flag(v); }
    void word(uint16_t v) { e.word(v); }
    void filler(bool first, bool second) {
        e.flag(first);
        e.flag(second);
    }
};

struct Reader {
    Decoder d;
    void byte(uint8_t& v) { v = d.byte(); }
    void byte(int8_t& v) { v = int8_t(d.byte()); }
    void flag(bool& v) { v = d.flag(); }
    void word(uint16_t& v) { v = d.word(); }
    void filler(bool&, bool&) { d.word(); }
};

}  // namespace

std::array<uint8_t, kSettingsFileSize> encodeSettings(const Settings& s) {
    std::array<uint8_t, kSettingsFileSize> out{};
    Writer w{Encoder(out)};
    walk(w, s);
    return out;
}

void decodeSettings(const std::array<uint8_t, kSettingsFileSize>& bytes, Settings& s) {
    Reader r{Decoder(bytes)};
    walk(r, s);
}

// Changes the stored fields only, as they stand in the file. The limits and windowOffsetMask are
// the caller's work, as in initSettings.
bool loadSettings() {
    pc::File f;
    if (!f.reset(kFileName)) return false;
    // A file of another length cannot match the layout and is deleted, after closing it; one that
    // does not open is left in place.
    if (f.size() != kSettingsFileSize) {
        f.close();
        pc::dos::deleteFile(kFileName);
        return false;
    }
    std::array<uint8_t, kSettingsFileSize> bytes{};
    f.read(bytes.data(), kSettingsFileSize);
    decodeSettings(bytes, settings);
    f.close();
    return true;
}

namespace {

// Whether the last save failed, and whether that was told.
bool lastSaveFailed = false;
bool saveFailureTold = false;

bool writeSettingsFile() {
    pc::FileSave f;
    if (!f.begin(kFileName)) return false;
    auto bytes = encodeSettings(settings);
    f.write(bytes.data(), kSettingsFileSize);
    return f.commit();
}

// A run whose settings could not be kept ends with its own code instead of 0.
void settingsExitStep(pc::dos::ExitState& state) {
    // A runtime error, ended input or another exit code is kept as it is.
    if (lastSaveFailed && state.code == 0 && !state.runtimeError && !state.inputEnded)
        state.code = kSettingsNotSavedExitCode;
}

}  // namespace

// The new file replaces the old one only when whole (pc::FileSave), so a save that
// stops half-way never leaves a damaged korvanda.cfg. A file that cannot be written
// is told once a run, naming its folder.
bool saveSettings() {
    // Holds the latest save only: a later success clears an earlier failure, and the run can end
    // with 0 again.
    lastSaveFailed = !writeSettingsFile();
    if (lastSaveFailed && !saveFailureTold) {
        saveFailureTold = true;
        std::string host = pc::dos::hostPath(kFileName);
        size_t slash = host.rfind('/');
        // /a/korvanda.cfg gives /a. A slash at position 0 keeps one character, so /korvanda.cfg
        // gives / and not an empty name.
        std::string folder = slash == std::string::npos ? host : host.substr(0, slash ? slash : 1);
        pc::dos::writeErrorLine(
            pc::utf8ToCp852("frontend: the settings are not saved: korvanda.cfg cannot be written in " + folder));
    }
    return !lastSaveFailed;
}

// Shift 16 gives the mask 65535; shift 0 is first raised to 1, which gives 1. The shift must be
// below 64 here, and initSettings caps it at 31 before the call.
void updateWindowOffsetMask() {
    if (settings.windowGranularityShift == 0) settings.windowGranularityShift = 1;
    settings.windowOffsetMask = uint32_t((uint64_t(1) << settings.windowGranularityShift) - 1);
}

// The mask wraps the index into the 64 entries: 64 reads entry 0 and -1 reads entry 63.
InputBinding getKeyBinding(int index) { return settings.keyBindings[size_t(index & 63)]; }

void setKeyBinding(int index, InputBinding binding) { settings.keyBindings[size_t(index & 63)] = binding; }

void initSettings() {
    std::string line = "\xFE ";
    line += "Inicializace ...";
    pc::dos::writeConsoleLine(line);

    // Everything but the Sound Blaster pair, which the digital sound start-up set.
    uint8_t irq = settings.soundBlasterIrq;
    uint8_t dma = settings.soundBlasterDma;
    // Resets the whole record, so a field not set below starts as 0 or false.
    settings = Settings{};
    settings.soundBlasterIrq = irq;
    settings.soundBlasterDma = dma;
    settings.intelligentDisplay = true;
    settings.menuHintColour = 200;
    settings.windowGranularityShift = 16;
    settings.showMenuHints = true;
    settings.soundsEnabled = true;
    settings.musicEnabled = true;
    settings.useJoystick = false;
    settings.useMouse = true;
    settings.waitForRetrace = true;
    settings.colourDisplay = true;
    settings.normalTextStyle = false;
    settings.extraMouseRedrawLines = 16;
    settings.initialVideoMode = 2;
    settings.showCockpit = true;
    settings.normalCursor = false;
    settings.mainMenuEffect = true;
    settings.screenshotCounter = 0;

    // Cleared before the first save below, which may set both again.
    lastSaveFailed = false;
    saveFailureTold = false;
    pc::dos::addExitStep(settingsExitStep);
    // A loaded file replaces the stored defaults, the Sound Blaster pair included.
    if (!loadSettings()) saveSettings();
    // The limits come after loading because the file may hold any byte. They change the record in
    // memory; the file keeps its values until the next save.
    if (settings.windowGranularityShift > 31) settings.windowGranularityShift = 31;
    if (settings.maxCarsOnTrack < 10) settings.maxCarsOnTrack = 10;
    updateWindowOffsetMask();
}
