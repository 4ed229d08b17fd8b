/*
 * Draws text frames and messages, turns binding codes into names, and runs the dialogs that
 * capture a binding and calibrate the joystick. Text is written either through the BIOS with a
 * colour attribute or through the CRT, and both ways keep one zero-based cursor position in the
 * shared setup state. The dialogs poll the input functions in loops and write in a framed area at
 * the top of the screen. A key that ends a calibration step stays in the buffer, so it has to be
 * dropped before the next step polls.
 */
#include "setup/setup_dialogs.h"

#include <array>
#include <string>

#include "platform/machine/cp852.h"
#include "platform/machine/cpu.h"
#include "platform/runtime/crt.h"
#include "setup/input.h"
#include "setup/setup_state.h"

namespace {

// Message area of both dialogs.
constexpr int kMessageLeft = 5;
constexpr int kMessageRight = 73;
// Both ends of the area are inclusive. Rows 0 to 2 with a frame around them leave only row 1 for
// text, which is where the dialogs write.
constexpr int kMessageTop = 0;
constexpr int kMessageBottom = 2;

constexpr char kTopLeft = char(0xC9);
constexpr char kTopRight = char(0xBB);
constexpr char kBottomLeft = char(0xC8);
constexpr char kBottomRight = char(0xBC);
constexpr char kHorizontal = char(0xCD);
constexpr char kVertical = char(0xBA);

void writeCharAt(int column, int row, char c) { writePlainAt(column, row, std::string_view(&c, 1)); }

// Both corners are included. Since it writes through the shared cursor, the position moves, and
// callers set it again before they write.
void clearRectangle(int left, int top, int right, int bottom) {
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r) writeCharAt(c, r, ' ');
}

void drawFrameLines(int left, int top, int right, int bottom) {
    writeCharAt(left, top, kTopLeft);
    // The lines run on into the other three corners, which is why those are drawn last; the top
    // left one is never crossed and can come first.
    for (int c = left + 1; c <= right; ++c) {
        writeCharAt(c, top, kHorizontal);
        writeCharAt(c, bottom, kHorizontal);
    }
    for (int r = top + 1; r <= bottom; ++r) {
        writeCharAt(left, r, kVertical);
        writeCharAt(right, r, kVertical);
    }
    writeCharAt(right, top, kTopRight);
    writeCharAt(left, bottom, kBottomLeft);
    writeCharAt(right, bottom, kBottomRight);
}

// A frame one column or row thick would draw its corners over each other, so it is widened to two.
// The references change the caller's own values, which the clearing and drawing that follow then
// share.
void adjustFrame(int left, int top, int& right, int& bottom) {
    if (right == left) ++right;
    if (bottom == top) ++bottom;
}

// The BIOS keeps the timer ticks since midnight, with the high word in CX and the low word in DX.
uint32_t readTicks() {
    pc::Regs r;
    r.setAh(0x00);
    pc::intr(0x1A, r);
    return (uint32_t(r.cx) << 16) | r.dx;
}

// Removes one key at most; further keys in the buffer stay there.
void dropWaitingKey() {
    if (keyPressed()) readKey();
}

// --- names ---------------------------------------------------------------------

std::string ctrlLetter(int code) { return "CTRL+" + std::string(1, char('A' + code - 1)); }

std::string characterName(int value) {
    // Keys with a name of their own must be picked out before the rule for control letters below:
    // 8 would otherwise be named CTRL+H. For the rest of 1 to 26 the rule applies, so 3 becomes
    // CTRL+C. The caller has already turned away 0 and values above 127.
    switch (value) {
    case 8: return "BackSpc";
    case 9: return "Tab";
    case 10: return "CTRL+Enter";
    case 13: return "Enter";
    case 27: return "Esc";
    case 28: return "CTRL+\\";
    case 29: return "CTRL+]";
    case 30: return "CTRL+2";
    case 31: return "CTRL+-";
    case 32: return std::string("Mezerník"_cp852);
    case 127: return "CTRL+BckSpc";
    default: break;
    }
    if (value >= 1 && value <= 26) return ctrlLetter(value);
    return std::string(1, char(value));  // 33..126
}

// Outside the table's lambda: clang 14 fails on a string literal operator template there.
constexpr std::string_view kDownName = "Dolů"_cp852;

// Names of the extended keys by scan code; empty entries are "???".
const std::array<std::string, 133>& scanCodeNames() {
    // Built on the first call and kept, so the reference handed out stays valid.
    static const std::array<std::string, 133> names = [] {
        std::array<std::string, 133> n;
        n[3] = "CTRL+2";
        // Letters along one keyboard row have consecutive scan codes: with the row starting at 16,
        // E at index 2 fills entry 18.
        auto letters = [&n](int first, std::string_view keys) {
            for (size_t i = 0; i < keys.size(); ++i) n[first + i] = "ALT+" + std::string(1, keys[i]);
        };
        letters(16, "QWERTYUIOP");
        letters(30, "ASDFGHJKL");
        letters(44, "ZXCVBNM");
        for (int i = 0; i < 10; ++i) {
            std::string f(1, 'F');
            f += std::to_string(i + 1);
            n[59 + i] = f;
            n[94 + i] = "CTRL+" + f;
            n[104 + i] = "ALT+" + f;
        }
        n[71] = "Home";
        n[72] = "Nahoru";
        n[73] = "PgUp";
        n[75] = "Doleva";
        n[77] = "Doprava";
        n[79] = "End";
        n[80] = std::string(kDownName);
        n[81] = "PgDown";
        n[82] = "Insert";
        n[83] = "Delete";
        n[114] = "CTRL+Doleva";
        n[115] = "CTRL+Doprava";
        n[117] = "CTRL+End";
        n[118] = "CTRL+PgDown";
        n[119] = "CTRL+Home";
        for (int i = 0; i < 9; ++i) n[120 + i] = "ALT+" + std::to_string(i + 1);
        n[129] = "ALT+0";
        n[130] = "ALT+-";
        n[131] = "ALT+=";
        n[132] = "CTRL+PgUp";
        // Has to run last, as it fills whatever the steps above left empty.
        for (auto& s : n)
            if (s.empty()) s = "???";
        return n;
    }();
    return names;
}

}  // namespace

// --- screen tools ----------------------------------------------------------------

void setCursor(int column, int row) {
    // The position is remembered here as well as sent to the BIOS; cursorColumn and cursorRow
    // return this copy and do not ask the screen.
    setupState().currentColumn = column;
    setupState().currentRow = row;
    pc::Regs r;
    r.setAh(0x02);
    r.setBh(0);
    r.setDh(uint8_t(row));
    r.setDl(uint8_t(column));
    pc::intr(0x10, r);
}

int cursorColumn() { return setupState().currentColumn; }
int cursorRow() { return setupState().currentRow; }

void setTextColour(uint8_t attribute) { setupState().textAttribute = attribute; }

// The BIOS call writes a character with its attribute but does not move the cursor, so the
// position is advanced by hand after each one. The column only counts up: there is no wrapping and
// no handling of line ends.
void writeColoured(std::string_view cp852) {
    for (char c : cp852) {
        pc::Regs r;
        r.setAh(0x09);
        r.setAl(uint8_t(c));
        r.setBh(0);
        r.setBl(setupState().textAttribute);
        // The repeat count: one copy of the character.
        r.cx = 1;
        pc::intr(0x10, r);
        setCursor(setupState().currentColumn + 1, setupState().currentRow);
    }
}

void writePlain(std::string_view cp852) {
    // The CRT counts columns and rows from 1, the setup state from 0. The position is read back
    // afterwards, so the CRT decides where the text ended.
    pc::crt::gotoXY(setupState().currentColumn + 1, setupState().currentRow + 1);
    pc::crt::write(cp852);
    setupState().currentColumn = pc::crt::whereX() - 1;
    setupState().currentRow = pc::crt::whereY() - 1;
}

void writePlainAt(int column, int row, std::string_view cp852) {
    setCursor(column, row);
    writePlain(cp852);
}

void drawClearedFrame(int left, int top, int right, int bottom) {
    adjustFrame(left, top, right, bottom);
    clearRectangle(left, top, right, bottom);
    drawFrameLines(left, top, right, bottom);
}

void drawGrowingFrame(int left, int top, int right, int bottom) {
    adjustFrame(left, top, right, bottom);
    // Each step clears the full rectangle first, otherwise the right edge drawn in the step before
    // would remain as a vertical line inside the frame.
    for (int edge = left + 1; edge <= right; ++edge) {
        clearRectangle(left, top, right, bottom);
        drawFrameLines(left, top, edge, bottom);
        waitTimerTicks(0);
    }
}

void clearMessageArea() { clearRectangle(kMessageLeft, kMessageTop, kMessageRight, kMessageBottom); }

// Section 0 is on row 6. Both marker columns are wiped over rows 6 to 17, so the previous section
// need not be known. The text attribute stays at 10 afterwards.
void drawMainMarkers(int section) {
    for (int row = 6; row <= 17; ++row) {
        writeCharAt(3, row, ' ');
        writeCharAt(18, row, ' ');
    }
    setTextColour(10);
    setCursor(3, 6 + section);
    writeColoured(">");
    setCursor(18, 6 + section);
    writeColoured("<");
}

// Busy-waits on the BIOS clock. The first tick may be nearly over when the wait begins, so a wait
// of 1 lasts up to one tick, and a wait of 0 returns at the first comparison.
void waitTimerTicks(uint32_t ticks) {
    uint32_t start = readTicks();
    for (;;) {
        uint32_t now = readTicks();
        // The count restarts after 0x1800B0 (1573040) ticks, one day. From a start of 1573030 to a
        // reading of 5 it yields 5 + 1573040 - 1573030 = 15.
        uint32_t elapsed = now >= start ? now - start : now + 0x1800B0 - start;  // past midnight
        if (elapsed >= ticks) return;
    }
}

// --- names -------------------------------------------------------------------------

std::string keyBindingName(InputBinding binding) {
    // The high byte selects the kind: 0 a character, 1 a scan code, 2 a shift key. F1 is stored as
    // 315, which is 256 + 59, so it has class 1 and value 59.
    int cls = binding >> 8;
    int value = binding & 0xFF;
    if (cls <= 2 && value == 0) return std::string("ŽÁDNÁ"_cp852);
    switch (cls) {
    case 0:
        if (value > 127) return std::string("CHYBNÁ"_cp852);
        return characterName(value);
    case 1:
        // 132 is the last index of the name table, so this check keeps the lookup inside it.
        if (value > 132) return std::string("CHYBNÁ"_cp852);
        return scanCodeNames()[value];
    case 2:
        // Only single shift bits have a name; two held together, such as 3 for both SHIFT keys,
        // fall to the default.
        switch (value) {
        case 1: return std::string("Pravý SHIFT"_cp852);
        case 2: return std::string("Levý SHIFT"_cp852);
        case 4: return "CTRL";
        case 8: return "ALT";
        default: return std::string("NEZNÁMÁ"_cp852);
        }
    default: return std::string("CHYBNÁ"_cp852);  // no class 3 or above is ever captured
    }
}

std::string joystickBindingName(JoystickBinding binding) {
    switch (binding) {
    case 0: return std::string("Žádné tl.   "_cp852);
    case 4: return std::string("Tlačítko č.3"_cp852);
    case 8: return std::string("Tlačítko č.4"_cp852);
    case 10: return "Levo dole   ";
    case 20: return "Dole        ";
    case 30: return "Pravo dole  ";
    case 40: return "Levo        ";
    case 60: return "Pravo       ";
    case 70: return std::string("Levo nahoře "_cp852);
    case 80: return std::string("Nahoře      "_cp852);
    case 90: return std::string("Pravo nahoře "_cp852);
    // Buttons 1 and 2 have bits equal to their numbers, so 48 + 1 gives the digit 1. Buttons 3 and
    // 4 have bits 4 and 8 and need the cases above.
    default: return std::string("Tlačítko č."_cp852) + char(uint8_t(48 + binding));
    }
}

std::string mouseBindingName(MouseBinding binding) {
    // The value is the driver's button mask, with left 1, right 2 and middle 4, so 5 is left and
    // middle together.
    switch (binding) {
    case 0: return std::string("Žádné tl.  "_cp852);
    case 1: return std::string("Levé tl.   "_cp852);
    case 2: return std::string("Pravé tl.  "_cp852);
    case 4: return std::string("Střední tl."_cp852);
    // Buttons pressed together; all names as wide as the single ones.
    case 3: return std::string("Levé+Pravé "_cp852);
    case 5: return std::string("Levé+Střed."_cp852);
    case 6: return std::string("Pravé+Střed"_cp852);
    case 7: return std::string("Všechna tl."_cp852);
    default: return "???        ";
    }
}

// --- dialogs -----------------------------------------------------------------------

uint16_t captureBinding(CaptureDevice device) {
    drawClearedFrame(kMessageLeft, kMessageTop, kMessageRight, kMessageBottom);
    setCursor(7, 1);
    writeColoured("Stiskněte prosím "_cp852);
    switch (device) {
    case kCaptureKeyboard: writeColoured("lib. klávesu"_cp852); break;
    case kCaptureJoystick: writeColoured("tl. joysticku"_cp852); break;
    case kCaptureMouse: writeColoured("tlačítko myši"_cp852); break;
    }
    writeColoured(", nebo ESC pro zrušení ..."_cp852);

    struct Direction {
        int x, y;
        uint16_t code;
    };
    // The codes are ten times the digit in that direction on a numeric keypad: 70 is up and left,
    // 20 is down. A y of -1 means up. joystickBindingName uses the same codes.
    static constexpr Direction kDirections[] = {
        {-1, -1, 70}, {1, 1, 30}, {-1, 1, 10}, {1, -1, 90}, {0, -1, 80}, {0, 1, 20}, {-1, 0, 40}, {1, 0, 60},
    };

    bool done = false;
    uint16_t result = 0;
    while (!done) {
        // A shift key puts no key in the buffer, so its state is polled directly. It is taken as
        // soon as it is held: CTRL alone gives 512 + 4 = 516.
        if (device == kCaptureKeyboard && modifierState() != 0) {
            result = uint16_t(512 + modifierState());
            done = true;
        }
        // Not guarded by `done`: a key waiting in the same pass replaces a shift result, and Esc
        // turns it into 0, the code for no binding. In the joystick and mouse dialogs other keys
        // are read and discarded, so that they cannot block an Esc behind them.
        if (keyPressed()) {
            KeyCode key = readKey();
            if (key == kKeyEsc) {
                result = 0;
                done = true;
            } else if (device == kCaptureKeyboard) {
                result = key;
                done = true;
            }
        }
        if (device == kCaptureJoystick && !done) {
            if (joystickButtons() != 0) {
                result = joystickButtons();
                done = true;
            }
            for (const Direction& d : kDirections) {
                if (done) break;
                if (joystickDirectionX() == d.x && joystickDirectionY() == d.y) {
                    result = d.code;
                    done = true;
                }
            }
        }
        if (device == kCaptureMouse && !done && mouseButtons() != 0) {
            result = mouseButtons();
            done = true;
        }
    }
    clearMessageArea();
    return result;
}

namespace {

// Column of the X digits of the template after a message written at (7, 1).
struct CalibrationStep {
    int xColumn = 0;
    int yColumn = 0;
};

CalibrationStep showCalibrationMessage(std::string_view message) {
    setCursor(7, 1);
    writeColoured(message);
    // Taken between the two writes, so the digit columns follow the length of the message.
    int base = cursorColumn();
    writePlain("    X=000   Y=000");
    // Four spaces and "X=" put the first X digit 6 columns on; three digits, three spaces and "Y="
    // put the first Y digit at 14.
    return {base + 6, base + 14};
}

void showCounts(const CalibrationStep& step) {
    // Numbers are written without leading zeros, so the field is blanked first: 87 over 120 would
    // otherwise read 870.
    writePlainAt(step.xColumn, 1, "   ");
    writePlainAt(step.xColumn, 1, std::to_string(joystickRawX()));
    writePlainAt(step.yColumn, 1, "   ");
    writePlainAt(step.yColumn, 1, std::to_string(joystickRawY()));
}

// Shows the counts and updates the values of the step until a key is waiting.
template <typename Update>
void runCalibrationStep(const CalibrationStep& step, Update update) {
    // Runs at least once, even with a key already waiting. The key that ends the loop is only seen
    // here, not read, and the caller must drop it.
    do {
        showCounts(step);
        waitTimerTicks(1);
        update();
    } while (!keyPressed());
}

void betweenSteps(uint32_t waitTicks) {
    clearMessageArea();
    // The pause comes before the drop, so that a key arriving meanwhile can still be removed. The
    // key that ended the last step is in the buffer and would end the next one after a single
    // pass.
    waitTimerTicks(waitTicks);
    dropWaitingKey();
    drawClearedFrame(kMessageLeft, kMessageTop, kMessageRight, kMessageBottom);
}

}  // namespace

void calibrateJoystick() {
    // A reference into the settings: the old calibration is overwritten from the first step on,
    // and there is no way to cancel.
    JoystickCalibration& cal = settings.joystickCalibration;

    drawClearedFrame(kMessageLeft, kMessageTop, kMessageRight, kMessageBottom);
    CalibrationStep step = showCalibrationMessage("Přesuňte joystick do min.polohy a stisk.kláv.:"_cp852);
    waitTimerTicks(7);
    // Minima start high and maxima at 0, so that readings replace them. A minimum only takes
    // counts below 999.
    cal.xMin = cal.yMin = 999;
    cal.xMax = cal.yMax = 0;
    cal.xRestMin = cal.yRestMin = 999;
    cal.xRestMax = cal.yRestMax = 0;
    dropWaitingKey();
    runCalibrationStep(step, [&cal] {
        if (joystickRawX() < cal.xMin) cal.xMin = joystickRawX();
        if (joystickRawY() < cal.yMin) cal.yMin = joystickRawY();
    });

    betweenSteps(18);
    step = showCalibrationMessage("Přesuňte joystick do max.polohy a stisk.kláv.:"_cp852);
    dropWaitingKey();
    runCalibrationStep(step, [&cal] {
        if (joystickRawX() > cal.xMax) cal.xMax = joystickRawX();
        if (joystickRawY() > cal.yMax) cal.yMax = joystickRawY();
    });

    betweenSteps(18);
    step = showCalibrationMessage("Přesuňte joystick na střed a stisk.kláv.:"_cp852);
    dropWaitingKey();
    // Records nothing: it only shows the counts while the user centres the stick, so that this
    // movement does not widen the rest range measured next.
    runCalibrationStep(step, [] {});

    betweenSteps(9);
    step = showCalibrationMessage("Počkejte okolo 5 sekund a pak stisk.kláv.:"_cp852);
    dropWaitingKey();
    // Collects the spread of the counts while the stick is left alone; the longer the user waits,
    // the more of its jitter is covered.
    runCalibrationStep(step, [&cal] {
        if (joystickRawX() < cal.xRestMin) cal.xRestMin = joystickRawX();
        if (joystickRawX() > cal.xRestMax) cal.xRestMax = joystickRawX();
        if (joystickRawY() < cal.yRestMin) cal.yRestMin = joystickRawY();
        if (joystickRawY() > cal.yRestMax) cal.yRestMax = joystickRawY();
    });

    // The rest zone widened, wrapping in 16 bits.
    cal.yRestMax = uint16_t(cal.yRestMax + 30);
    // The direction functions count a value on the edge of the rest zone as a push, so a margin
    // keeps jitter from registering. An X rest range of 200 to 204 becomes 190 to 214; Y gets 30
    // on each side.
    cal.xRestMax = uint16_t(cal.xRestMax + 10);
    cal.yRestMin = uint16_t(cal.yRestMin - 30);
    cal.xRestMin = uint16_t(cal.xRestMin - 10);

    clearMessageArea();
    waitTimerTicks(18);
    // Drops the key that ended the last step, which the caller would otherwise read as input.
    dropWaitingKey();
}
