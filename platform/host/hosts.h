// The host backends the machine's assembly attaches: the terminal's keyboard and text
// screen, the SDL2 window, joystick and audio device, the signals. Platform code only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc::internal {

// The text screen in the host's terminal (ANSI colours and positions), attached when
// PC_TEXT=terminal, writing to standard output.
void attachTextTerminal(Machine& m);
using TerminalOutput = std::function<void(std::string_view)>;
struct TerminalSize {
    int columns = 0;
    int rows = 0;
};
// The terminal's size now; none when it cannot be told (then it is taken as large enough).
using TerminalSizeProbe = std::function<std::optional<TerminalSize>()>;
std::unique_ptr<Host> makeTextTerminal(Machine& m, TerminalOutput out, TerminalSizeProbe size = {});
// Ctrl+L or a resized terminal: the terminal host draws the whole text screen again.
void requestTextRepaint();
// The text renderer of the window host; set when PC_TEXT=window.
void installTextWindow(Machine& m);

void attachTerminalKeyboard(Machine& m);
void attachHostJoystick(Machine& m);
void attachVideoHost(Machine& m);
void attachAudioHost(Machine& m);
// PC_VIDEO: the screen and the sound recorded into a video file.
void attachVideoRecorder(Machine& m);

// SIGINT, SIGTERM and SIGHUP press the power button; the same again while it is
// pending ends the process after the `restore` steps (async-signal-safe functions).
void attachSignals();
void addSignalRestore(void (*restore)());

}  // namespace pc::internal
