// Text-screen services of the console library: 80 x 25 colour text with windows,
// colours, cursor, key reading, line input and the speaker. Positions are 1-based
// and relative to the current window, as the console library gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::crt {

enum Colour : uint8_t {
    Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGray,
    DarkGray, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White,
    Blink = 128,
};

// Sets the 80 x 25 colour text mode (video BIOS 0003h): a clear screen, the full
// window and the console's colours; a terminal shows the console lines again.
void textMode();
// Sets the window in screen coordinates (1..80, 1..25); ignored when invalid.
void window(int x1, int y1, int x2, int y2);
void clrScr();
void clrEol();
void gotoXY(int x, int y);
int whereX();
int whereY();
void textColor(uint8_t colour);       // foreground 0..15, +128 blink
void textBackground(uint8_t colour);  // 0..7
uint8_t textAttr();
void setTextAttr(uint8_t attr);

// Writes with the current attribute at the cursor, wrapping and scrolling inside the
// window; CR, LF, BS and BEL act as on the console.
void write(std::string_view cp852);
void writeLine(std::string_view cp852 = {});

// Console library key reading without echo: a key with no character returns 0 first,
// then its scan code on the next call.
bool keyPressed();
uint8_t readKey();

// Line input with echo and editing inside the window (Backspace, Enter), at most
// `maxLength` characters (255 at most).
std::string readLine(int maxLength = 255);

// Speaker: a tone of `hz` until noSound; delay waits `ms` milliseconds.
void sound(uint16_t hz);
void noSound();
void delay(uint32_t ms);

}  // namespace pc::crt
