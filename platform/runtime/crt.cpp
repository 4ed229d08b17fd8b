// The console library over the text screen: characters go straight into video memory,
// the cursor and scrolling through int 10h, keys through int 16h.
#include "platform/runtime/crt.h"
#include "platform/runtime/crt_internal.h"

#include <algorithm>

#include "platform/devices/video/text_screen.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/speaker.h"

namespace pc::crt {
namespace {

struct CrtState {
    // The window in 0-based screen coordinates, corners included.
    int left = 0, top = 0, right = internal::kTextColumns - 1, bottom = internal::kTextRows - 1;
    uint8_t attr = internal::kNormalAttribute;
    bool scanPending = false;
    uint8_t pendingScan = 0;
};

CrtState& crt() {
    static CrtState s;
    return s;
}

void cursor(int& column, int& row) {
    Regs r;
    r.ax = 0x0300;
    intr(0x10, r);
    column = r.dl();
    row = r.dh();
}

void setCursor(int column, int row) {
    Regs r;
    r.ax = 0x0200;
    r.setDl(uint8_t(column));
    r.setDh(uint8_t(row));
    intr(0x10, r);
}

void scrollWindowUp(int lines) {
    auto& s = crt();
    Regs r;
    r.setAh(0x06);
    r.setAl(uint8_t(lines));
    r.setBh(s.attr);
    r.setCl(uint8_t(s.left));
    r.setCh(uint8_t(s.top));
    r.setDl(uint8_t(s.right));
    r.setDh(uint8_t(s.bottom));
    intr(0x10, r);
}

// Writes at (column, row) and moves on, wrapping and scrolling inside the window.
void put(uint8_t ch, int& column, int& row) {
    auto& s = crt();
    switch (ch) {
    case 0x07: {
        internal::teletype(0x07);
        return;
    }
    case 0x08:
        if (column > s.left) --column;
        return;
    case 0x0A:
        ++row;
        break;
    case 0x0D:
        column = s.left;
        return;
    default:
        internal::setTextCell(column, row, ch, s.attr);
        if (++column > s.right) {
            column = s.left;
            ++row;
        }
        break;
    }
    if (row > s.bottom) {
        scrollWindowUp(1);
        row = s.bottom;
    }
}

// The cursor as the program last left it, clamped into the window, as writing starts.
void startWriting(int& column, int& row) {
    internal::useTextScreen();
    auto& s = crt();
    cursor(column, row);
    column = std::clamp(column, s.left, s.right);
    row = std::clamp(row, s.top, s.bottom);
}

}  // namespace

void window(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > internal::kTextColumns || y2 > internal::kTextRows) return;
    auto& s = crt();
    s.left = x1 - 1;
    s.top = y1 - 1;
    s.right = x2 - 1;
    s.bottom = y2 - 1;
    gotoXY(1, 1);
}

void clrScr() {
    internal::useTextScreen();
    scrollWindowUp(0);
    setCursor(crt().left, crt().top);
}

void clrEol() {
    int column, row;
    startWriting(column, row);
    auto& s = crt();
    for (int c = column; c <= s.right; ++c) internal::setTextCell(c, row, ' ', s.attr);
}

void gotoXY(int x, int y) {
    auto& s = crt();
    int column = s.left + x - 1;
    int row = s.top + y - 1;
    if (x < 1 || y < 1 || column > s.right || row > s.bottom) return;
    internal::useTextScreen();
    setCursor(column, row);
}

int whereX() {
    int column, row;
    cursor(column, row);
    return column - crt().left + 1;
}

int whereY() {
    int column, row;
    cursor(column, row);
    return row - crt().top + 1;
}

void textColor(uint8_t colour) { crt().attr = uint8_t((crt().attr & 0x70) | (colour & 0x8F)); }
void textBackground(uint8_t colour) { crt().attr = uint8_t((crt().attr & 0x8F) | ((colour & 0x07) << 4)); }
uint8_t textAttr() { return crt().attr; }
void setTextAttr(uint8_t attr) { crt().attr = attr; }

void write(std::string_view cp852) {
    if (cp852.empty()) return;
    int column, row;
    startWriting(column, row);
    for (char c : cp852) put(uint8_t(c), column, row);
    setCursor(column, row);
}

void writeLine(std::string_view cp852) {
    write(cp852);
    write("\r\n");
}

void textMode() {
    Regs r;
    r.ax = 0x0003;
    intr(0x10, r);
    auto& s = crt();
    const CrtState fresh;
    s.left = fresh.left;
    s.top = fresh.top;
    s.right = fresh.right;
    s.bottom = fresh.bottom;
    s.attr = fresh.attr;
}

bool keyPressed() {
    if (crt().scanPending) return true;
    Regs r;
    r.ax = 0x0100;
    intr(0x16, r);
    return !r.zero;
}

uint8_t readKey() {
    auto& s = crt();
    if (s.scanPending) {
        s.scanPending = false;
        return s.pendingScan;
    }
    Regs r;
    r.ax = 0x0000;
    intr(0x16, r);
    if (r.al() == 0) {
        s.scanPending = true;
        s.pendingScan = r.ah();
    }
    return r.al();
}

std::string readLine(int maxLength) {
    maxLength = std::clamp(maxLength, 0, 255);
    std::string line;
    for (;;) {
        uint8_t ch = readKey();
        if (ch == 0) {
            readKey();  // keys without a character do not edit the line
            continue;
        }
        if (ch == 0x0D) {
            writeLine();
            return line;
        }
        if (ch == 0x08) {
            if (line.empty()) continue;
            line.pop_back();
            auto& s = crt();
            int column, row;
            startWriting(column, row);
            if (column > s.left) {
                --column;
            } else if (row > s.top) {
                // The character being removed was echoed at the end of the row above.
                column = s.right;
                --row;
            }
            internal::setTextCell(column, row, ' ', s.attr);
            setCursor(column, row);
            continue;
        }
        if (ch < 0x20 || int(line.size()) >= maxLength) continue;
        line += char(ch);
        write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    }
}

void sound(uint16_t hz) { internal::setSpeakerTone(hz); }

void noSound() { internal::setSpeakerTone(0); }

void delay(uint32_t ms) {
    Machine& m = Machine::get();
    uint64_t end = m.now() + uint64_t(ms) * kPitHz / 1000;
    while (m.now() < end) m.idlePoll(end);
}

}  // namespace pc::crt

namespace pc::internal {

void resetCrt() { crt::crt() = crt::CrtState{}; }

}  // namespace pc::internal
