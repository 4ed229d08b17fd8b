// Text-screen tools of the setup program (cursor, plain and coloured writing, double
// frames, the section markers), the names of binding codes, and the two dialogs in
// the message area: binding capture and joystick calibration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings.h"

enum CaptureDevice : uint8_t {
    kCaptureKeyboard = 0,
    kCaptureJoystick = 1,
    kCaptureMouse = 2,
};

// 0-based column and row; moves the BIOS cursor of page 0.
void setCursor(int column, int row);
int cursorColumn();
int cursorRow();
void setTextColour(uint8_t attribute);
// Each character through video service 09h with the current attribute, then one
// column right.
void writeColoured(std::string_view cp852);
// Console output in the standard colour at the cursor; moves the cursor.
void writePlain(std::string_view cp852);
void writePlainAt(int column, int row, std::string_view cp852);

void drawClearedFrame(int left, int top, int right, int bottom);
void drawGrowingFrame(int left, int top, int right, int bottom);
void clearMessageArea();
void drawMainMarkers(int section);

std::string keyBindingName(InputBinding binding);
std::string joystickBindingName(JoystickBinding binding);
std::string mouseBindingName(MouseBinding binding);

uint16_t captureBinding(CaptureDevice device);
void calibrateJoystick();

// Busy wait on the BIOS tick count.
void waitTimerTicks(uint32_t ticks);
