// The colour text screen and the text functions of the video BIOS (int 10h 01h, 02h,
// 03h, 06h, 07h, 08h, 09h, 0Ah, 0Eh), with the screen dump of PC_TEXT_DUMP and snap.
#include "platform/devices/video/text_screen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/devices/video/video_bios.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/speaker.h"

namespace pc::internal {
namespace {

// Keeps the text screen in the emulated memory itself: cells in video memory, cursors, cursor
// shape and active page in the BIOS data area, so programs that poke there and callers of int 10h
// share one state. The in-use flag and the host's listener live outside it, in ScreenState.
// installTextScreen fills in the BIOS words, clears the screen, and then hooks int 10h to
// textFunction, console output to teletype and the dumps to writeDump.
constexpr FarPtr kColumnsWord{kBiosDataSegment, 0x004A};
constexpr FarPtr kPageSizeWord{kBiosDataSegment, 0x004C};
constexpr FarPtr kPageStartWord{kBiosDataSegment, 0x004E};
constexpr uint16_t kCursorPositions = 0x0050;  // eight words: column low, row high
constexpr FarPtr kCursorShape{kBiosDataSegment, 0x0060};
constexpr FarPtr kActivePage{kBiosDataSegment, 0x0062};
constexpr FarPtr kCrtcPort{kBiosDataSegment, 0x0063};
constexpr FarPtr kRowsMinusOne{kBiosDataSegment, 0x0084};
constexpr FarPtr kCharHeight{kBiosDataSegment, 0x0085};

constexpr uint16_t kNormalCursorShape = 0x0607;
// A page uses 80 * 25 * 2 = 4000 bytes, but pages start 4096 bytes apart.
constexpr uint16_t kPageBytes = 0x1000;
constexpr uint16_t kBlankCell = uint16_t(kNormalAttribute << 8 | ' ');

// The listener is not owned: whoever sets it must clear it or keep it alive while the screen can
// still call it.
struct ScreenState {
    bool inUse = false;
    TextScreenListener* listener = nullptr;
};

ScreenState& screen() {
    static ScreenState s;
    return s;
}

// The mask keeps the address within the eight cursor words: page 9 shares the slot of page 1.
FarPtr cursorSlot(uint8_t page) { return {kBiosDataSegment, uint16_t(kCursorPositions + 2 * (page & 7))}; }

// Page 1, column 2, row 3 gives 4096 + (3 * 80 + 2) * 2 = 4580. The page is masked, but column and
// row are not checked here.
FarPtr cellAddress(uint8_t page, int column, int row) {
    return {kTextMemory.segment, uint16_t((page & 7) * kPageBytes + (row * kTextColumns + column) * 2)};
}

// Gives back whatever bytes are stored, each up to 255, so the position can lie outside the 80 x
// 25 cells.
void cursorOf(uint8_t page, int& column, int& row) {
    uint16_t pos = peekw(cursorSlot(page));
    column = pos & 0xFF;
    row = pos >> 8;
}

void setCursorOf(uint8_t page, int column, int row) {
    pokew(cursorSlot(page), uint16_t((row & 0xFF) << 8 | (column & 0xFF)));
}

// The speaker beep of BEL: a short tone, as the BIOS gives it, on the machine's clock.
void beep() {
    Machine& m = Machine::get();
    setSpeakerTone(896);
    // The clock counts PIT ticks, so this is an eighth of a second of machine time; the loop polls
    // until it has passed.
    uint64_t end = m.now() + kPitHz / 8;
    while (m.now() < end) m.poll();
    setSpeakerTone(0);
}

// int 10h 09h and 0Ah: CX copies from the cursor on, the cursor stays.
void writeRepeated(uint8_t page, uint8_t ch, std::optional<uint8_t> attr, uint16_t count) {
    int column, row;
    cursorOf(page, column, row);
    if (column >= kTextColumns || row >= kTextRows) return;
    int cell = row * kTextColumns + column;
    // Counting cells in one line carries the copies into the next row: after cell 239 (row 2,
    // column 79) comes 240 (row 3, column 0). Cell 2000 would be past the screen and ends the
    // loop.
    for (uint32_t i = 0; i < count && cell < kTextColumns * kTextRows; ++i, ++cell) {
        FarPtr at = cellAddress(page, cell % kTextColumns, cell / kTextColumns);
        pokeb(at, ch);
        if (attr) pokeb(FarPtr{at.segment, uint16_t(at.offset + 1)}, *attr);
    }
}

// Results go back through r. Setting the cursor position, scrolling and writing mark the screen as
// in use; setting the cursor shape and the two reading functions do not. An unlisted function
// leaves the registers as they were.
void textFunction(Regs& r) {
    switch (r.ah()) {
    case 0x01: pokew(kCursorShape, r.cx); return;
    case 0x02:
        useTextScreen();
        setCursorOf(r.bh(), r.dl(), r.dh());
        return;
    case 0x03: {
        int column, row;
        cursorOf(r.bh(), column, row);
        r.setDl(uint8_t(column));
        r.setDh(uint8_t(row));
        r.cx = peekw(kCursorShape);
        return;
    }
    case 0x06:
    case 0x07: {
        useTextScreen();
        int lines = r.al();
        // The sign carries the direction, and AL = 0 stays 0 for both functions, which clears the
        // rectangle. CX holds the top left corner and DX the bottom right, row in the high byte.
        scrollTextRect(r.ah() == 0x06 ? lines : -lines, r.cl(), r.ch(), r.dl(), r.dh(), r.bh());
        return;
    }
    case 0x08: {
        int column, row;
        cursorOf(r.bh(), column, row);
        if (column >= kTextColumns || row >= kTextRows) return;
        // The cell word already has the layout the caller expects: character in AL, attribute in
        // AH.
        r.ax = peekw(cellAddress(r.bh(), column, row));
        return;
    }
    case 0x09:
        useTextScreen();
        writeRepeated(r.bh(), r.al(), r.bl(), r.cx);
        return;
    case 0x0A:
        useTextScreen();
        writeRepeated(r.bh(), r.al(), std::nullopt, r.cx);
        return;
    case 0x0E:
        useTextScreen();
        teletype(r.al());
        return;
    default: return;
    }
}

void writeDump(const std::string& hostPath) {
    // Binary mode keeps '\n' a single byte on every host, and truncating lets a later dump replace
    // an earlier one.
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "pc: cannot write the text screen to %s\n", hostPath.c_str());
        return;
    }
    std::string text = textScreenUtf8();
    out.write(text.data(), std::streamsize(text.size()));
}

// The PC's symbols for the control codes 0..31 (0 is blank).
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

uint16_t textCell(int column, int row) { return peekw(cellAddress(0, column, row)); }

void setTextCell(int column, int row, uint8_t ch, uint8_t attr) {
    pokew(cellAddress(0, column, row), uint16_t(attr << 8 | ch));
}

TextCursor textCursor() {
    TextCursor c;
    cursorOf(peekb(kActivePage), c.column, c.row);
    // Bit 13 of the shape word, bit 5 of its start line byte, switches the cursor off.
    c.visible = (peekw(kCursorShape) & 0x2000) == 0;
    return c;
}

void setTextCursor(int column, int row) { setCursorOf(peekb(kActivePage), column, row); }

void scrollTextRect(int lines, int left, int top, int right, int bottom, uint8_t attr) {
    // Right and bottom are cut to the screen, while left and top are not: a left of 90 ends up
    // greater than the right edge of 79, and nothing is scrolled.
    if (right >= kTextColumns) right = kTextColumns - 1;
    if (bottom >= kTextRows) bottom = kTextRows - 1;
    if (left > right || top > bottom) return;
    int height = bottom - top + 1;
    int count = lines < 0 ? -lines : lines;
    // With count equal to the height, each source row falls outside the rectangle, so each row is
    // blanked.
    if (count == 0 || count > height) count = height;
    uint16_t blank = uint16_t(attr << 8 | ' ');
    for (int i = 0; i < height; ++i) {
        // Scrolling up fills from the top row down; scrolling down from the bottom up.
        int row = lines >= 0 ? top + i : bottom - i;
        // Scrolling rows 1..4 up by 1, row 1 takes row 2 and row 4 would take row 5, which is
        // outside, so it is blanked. The row order ensures that a source row is read before it is
        // overwritten.
        int from = lines >= 0 ? row + count : row - count;
        bool inside = lines >= 0 ? from <= bottom : from >= top;
        for (int column = left; column <= right; ++column)
            pokew(cellAddress(0, column, row), inside ? textCell(column, from) : blank);
    }
}

void teletype(uint8_t ch) {
    int column, row;
    uint8_t page = peekb(kActivePage);
    cursorOf(page, column, row);
    switch (ch) {
    case 0x07: beep(); return;
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        pokeb(cellAddress(page, column, row), ch);
        ++column;
        break;
    }
    // Wrapping happens right after the last column is written, not at the next character: column
    // 79 becomes 80, then column 0 of the next row.
    if (column >= kTextColumns) {
        column = 0;
        ++row;
    }
    // The column is kept here, so a line feed on the bottom row scrolls without returning to the
    // left edge.
    if (row >= kTextRows) {
        row = kTextRows - 1;
        // The new line takes the attribute of the cell at the cursor, as the BIOS does.
        uint8_t attr = peekb(FarPtr{kTextMemory.segment, uint16_t(cellAddress(page, column, row).offset + 1)});
        scrollTextRect(1, 0, 0, kTextColumns - 1, kTextRows - 1, attr);
    }
    setCursorOf(page, column, row);
}

void clearTextScreen() {
    // The page lies in video memory, outside the guarded heap: copied in one go.
    static const auto kBlankPage = [] {
        std::array<uint8_t, kTextColumns * kTextRows * 2> page{};
        for (size_t i = 0; i < page.size(); i += 2) {
            page[i] = uint8_t(kBlankCell);
            page[i + 1] = uint8_t(kBlankCell >> 8);
        }
        return page;
    }();
    std::memcpy(memoryAt(kTextMemory), kBlankPage.data(), kBlankPage.size());
    for (uint8_t page = 0; page < 8; ++page) setCursorOf(page, 0, 0);
    pokew(kCursorShape, kNormalCursorShape);
    pokeb(kActivePage, 0);
    auto& s = screen();
    bool wasInUse = s.inUse;
    // Cleared before the listener is called, so a listener that asks textScreenInUse gets false.
    // It is told nothing if the screen was not in use.
    s.inUse = false;
    if (wasInUse && s.listener) s.listener->textScreenReset();
}

void useTextScreen() { screen().inUse = true; }
bool textScreenInUse() { return screen().inUse; }

char32_t textGlyph(uint8_t ch) {
    if (ch < 32) return kControlGlyphs[ch];
    if (ch == 0x7F) return 0x2302;
    return cp852ToUnicode(ch);
}

std::string textScreenUtf8() {
    std::string out;
    // Three bytes are the most a character below U+10000 takes in UTF-8; with one newline a row
    // this reserves 25 * 241 = 6025 bytes.
    out.reserve(kTextRows * (kTextColumns * 3 + 1));
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column)
            out += unicodeToUtf8(textGlyph(uint8_t(textCell(column, row))));
        out += '\n';
    }
    return out;
}

void setTextScreenListener(TextScreenListener* listener) { screen().listener = listener; }

void installTextScreen(Machine& m) {
    // The state is static and outlives a machine. Resetting it drops the previous listener, so a
    // listener has to be set after this call, and the clear below notifies nobody.
    screen() = ScreenState{};
    pokew(kColumnsWord, kTextColumns);
    pokew(kPageSizeWord, kPageBytes);
    pokew(kPageStartWord, 0);
    pokew(kCrtcPort, 0x3D4);
    pokeb(kRowsMinusOne, kTextRows - 1);
    pokew(kCharHeight, 16);
    clearTextScreen();
    for (uint8_t f : {0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0E}) setVideoFunction(f, textFunction);

    // Goes straight to teletype without useTextScreen, so plain console output leaves the in-use
    // flag alone. The listener is called once for the whole text, after its last character.
    m.consoleToScreen = [](std::string_view cp852) {
        for (char c : cp852) teletype(uint8_t(c));
        if (screen().listener) screen().listener->consoleWritten();
    };
    m.snapText = writeDump;
    if (!m.config().textDump.empty()) {
        std::string path = m.config().textDump;
        // The path is captured by value because the step runs long after this function has
        // returned.
        m.addShutdownStep([path] { writeDump(path); });
    }
}

}  // namespace pc::internal
