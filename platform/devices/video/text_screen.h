// The 80 x 25 colour text screen: character and attribute words at B800:0000, the
// cursor in the BIOS data area, the text functions of int 10h, and what the hosts
// (terminal, window, dump) need to show it. Platform code only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc::internal {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr FarPtr kTextMemory{0xB800, 0x0000};
inline constexpr uint8_t kNormalAttribute = 0x07;  // light grey on black

// Registers int 10h functions 01h, 02h, 03h, 06h, 07h, 08h, 09h, 0Ah and 0Eh and the
// dump; after installVideoBios. The hosts show the cells (textCell, textCursor).
void installTextScreen(Machine& m);

// A fresh text screen, as setting mode 03h leaves it: blank light grey cells, the
// cursor at the top left with its normal shape. The screen counts as unused again.
void clearTextScreen();

// Cells, row by row: character in the low byte, attribute in the high byte.
uint16_t textCell(int column, int row);
void setTextCell(int column, int row, uint8_t ch, uint8_t attr);

struct TextCursor {
    int column = 0;
    int row = 0;
    bool visible = true;
};
TextCursor textCursor();  // page 0
void setTextCursor(int column, int row);

// Scrolls the rectangle up (lines > 0) or down (lines < 0); 0 or more lines than the
// rectangle holds clears it. New lines are blanks of `attr`.
void scrollTextRect(int lines, int left, int top, int right, int bottom, uint8_t attr);

// Teletype output of one character at the cursor (int 10h 0Eh): BEL, BS, CR and LF act,
// other characters keep the cell's attribute; the screen scrolls at the bottom.
void teletype(uint8_t ch);

// The program has drawn on the text screen (console library, int 10h writes): from
// now on the hosts show it full-screen, until the next clearTextScreen.
void useTextScreen();
bool textScreenInUse();

// The glyph a text cell shows for a character byte (code page 852, with the PC's
// symbols for the control codes).
char32_t textGlyph(uint8_t ch);
// The whole screen as 25 lines of 80 characters in UTF-8, each ended by '\n'.
std::string textScreenUtf8();

// What a host showing the text screen is told at once (the rest it reads when pumped).
class TextScreenListener {
public:
    virtual ~TextScreenListener() = default;
    // The screen was reset (mode 03h): stop showing it full-screen.
    virtual void textScreenReset() {}
    // The program wrote to standard output under the full-screen view.
    virtual void consoleWritten() {}
};
void setTextScreenListener(TextScreenListener* listener);

}  // namespace pc::internal
