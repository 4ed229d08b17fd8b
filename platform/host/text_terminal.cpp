// The text screen shown in the host's terminal: the alternate screen with ANSI colours
// and positions, code page 852 drawn as UTF-8, only the cells that changed redrawn.
// It takes the terminal over only once the program draws on the text screen, so the
// console lines printed before stay as they are, and gives it back at a mode reset,
// in graphics modes and at the end. While the program waits for a modifier key alone,
// which a terminal cannot report, a note points to the text window. A terminal smaller
// than 80 x 25 gets a note of the size it must have, and the program waits until it
// has it (a signal or the window's close button still ends it); a resize or Ctrl+L
// draws the whole screen again.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/bios/bios.h"
#include "platform/devices/video/text_screen.h"
#include "platform/host/hosts.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Whether a signal that ends the process at once must leave the alternate screen.
volatile sig_atomic_t screenTaken = 0;

void leaveOnSignal() {
    if (!screenTaken) return;
    ssize_t unused = ::write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
    (void)unused;
    screenTaken = 0;
}

// Shown in the bottom line of the message area's frame (columns 5 to 73 of rows 0 to 2)
// while the program reads the shift state, or on standard error when that frame is not
// on the screen.
constexpr std::string_view kModifierNote = " Shift, Ctrl, Alt alone: only in the text window (PC_TEXT=window) ";
constexpr char kModifierReport[] =
    "pc: a terminal cannot report Shift, Ctrl or Alt alone; they can be captured in the text "
    "window (PC_TEXT=window)\n";
constexpr int kFrameLeft = 5, kFrameRight = 73, kFrameBottom = 2, kNoteColumn = 7;
// A shift-state read this recent means the program still waits for one.
constexpr uint64_t kModifierWaitClocks = kPitHz / 2;

std::atomic<bool> repaintRequested{false};

void onResize(int) { repaintRequested.store(true); }

std::optional<TerminalSize> standardOutputSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return TerminalSize{ws.ws_col, ws.ws_row};
}

bool fitsTextScreen(const std::optional<TerminalSize>& s) {
    return !s || (s->columns >= kTextColumns && s->rows >= kTextRows);
}

constexpr auto kSizePollInterval = std::chrono::milliseconds(100);

// ANSI colour numbers of the PC's colours 0..7 (blue and red, cyan and brown swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TextTerminal : public Host, public TextScreenListener {
public:
    TextTerminal(Machine& m, TerminalOutput out, TerminalSizeProbe size, bool hookSignals)
        : m_(m), out_(std::move(out)), size_(std::move(size)), hookSignals_(hookSignals) {
        setTextScreenListener(this);
        shiftStateRead = [this] { modifierAwaited(); };
    }
    ~TextTerminal() override {
        leave();
        setTextScreenListener(nullptr);
        shiftStateRead = nullptr;
    }

    void pump() override {
        bool graphics = m_.inGraphicsMode && m_.inGraphicsMode();
        bool wanted = textScreenInUse() && !graphics;
        if (wanted && !fullScreen_) enter();
        if (!wanted && fullScreen_) leave();
        if (!fullScreen_) return;
        waitForRoom();
        if (repaintRequested.exchange(false)) {
            send("\x1b[0m\x1b[2J");
            valid_ = false;
        }
        draw();
    }
    void shutdown() override {
        if (fullScreen_) draw();
        leave();
    }
    void textScreenReset() override { leave(); }
    void consoleWritten() override { valid_ = false; }

private:
    void enter() {
        std::fflush(stdout);
        if (hookSignals_) {
            addSignalRestore(leaveOnSignal);
            screenTaken = 1;
        }
        send(kEnter);
        fullScreen_ = true;
        valid_ = false;
    }

    void leave() {
        if (!fullScreen_) return;
        send(kLeave);
        if (hookSignals_) screenTaken = 0;
        fullScreen_ = false;
    }

    void send(std::string_view text) { out_(text); }

    // Too small a terminal would show a cut screen that looks whole: say how big it
    // must be, and hold the program (its keys wait in the terminal) until it is, or
    // until the power button asks it to end.
    void waitForRoom() {
        if (Machine::powerButtonPressedOnce()) return;
        std::optional<TerminalSize> size = size_ ? size_() : std::nullopt;
        if (fitsTextScreen(size)) return;
        TerminalSize told{};
        while (!fitsTextScreen(size) && !Machine::powerButtonPressedOnce()) {
            if (size->columns != told.columns || size->rows != told.rows) {
                told = *size;
                send("\x1b[0m\x1b[2J\x1b[H\x1b[?25lThe text screen needs 80 x 25.\r\nThis terminal is " +
                     std::to_string(told.columns) + " x " + std::to_string(told.rows) +
                     ".\r\nEnlarge it to go on.");
            }
            std::this_thread::sleep_for(kSizePollInterval);
            size = size_();
        }
        send("\x1b[0m\x1b[2J");
        valid_ = false;
        repaintRequested.store(false);
    }

    void moveTo(int column, int row) {
        frame_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
        termColumn_ = column;
        termRow_ = row;
    }

    void setAttribute(uint8_t attr) {
        if (attr == attr_) return;
        attr_ = attr;
        int fg = attr & 0x0F;
        int bg = (attr >> 4) & 0x07;
        frame_ += "\x1b[0;" + std::to_string((fg >= 8 ? 90 : 30) + kAnsiColour[fg & 7]) + ';' +
                std::to_string(40 + kAnsiColour[bg]);
        if (attr & 0x80) frame_ += ";5";
        frame_ += 'm';
    }

    void draw() {
        frame_.clear();
        if (!valid_) {
            attr_ = -1;
            termColumn_ = termRow_ = -1;
            cursorShown_ = false;
            noteShown_ = false;
        }
        bool room = waitsForAModifier() && frameBottomShown();
        // The cells under a note that goes are drawn again below.
        if (noteShown_ && !room) {
            for (int i = 0; i < int(kModifierNote.size()); ++i) {
                uint16_t& shown = shown_[kFrameBottom * kTextColumns + kNoteColumn + i];
                shown = uint16_t(~textCell(kNoteColumn + i, kFrameBottom));
            }
            noteShown_ = false;
        }

        for (int row = 0; row < kTextRows; ++row) {
            for (int column = 0; column < kTextColumns; ++column) {
                uint16_t cell = textCell(column, row);
                uint16_t& shown = shown_[row * kTextColumns + column];
                if (valid_ && shown == cell) continue;
                shown = cell;
                if (frame_.empty()) frame_ += "\x1b[?25l";
                if (termColumn_ != column || termRow_ != row) moveTo(column, row);
                setAttribute(uint8_t(cell >> 8));
                frame_ += unicodeToUtf8(textGlyph(uint8_t(cell)));
                ++termColumn_;
            }
        }
        showModifierNote(room);
        bool drawn = !frame_.empty();
        valid_ = true;
        TextCursor c = textCursor();
        bool cursorMoved = c.column != cursor_.column || c.row != cursor_.row || c.visible != cursor_.visible;
        if (drawn || cursorMoved || !cursorShown_) {
            if (c.visible && c.column < kTextColumns && c.row < kTextRows) {
                moveTo(c.column, c.row);
                frame_ += "\x1b[?25h";
            } else {
                frame_ += "\x1b[?25l";
            }
            cursor_ = c;
            cursorShown_ = true;
        }
        if (!frame_.empty()) send(frame_);
    }

    // The program reads the shift state: without the frame to show the note in, it is
    // said on standard error, once.
    void modifierAwaited() {
        shiftReadAt_ = m_.now();
        if (!fullScreen_ && !textScreenInUse()) return;
        if (frameBottomShown() || noteReported_) return;
        std::fflush(stdout);
        std::fputs(kModifierReport, stderr);
        noteReported_ = true;
    }

    bool waitsForAModifier() const { return shiftReadAt_ != kNever && m_.now() - shiftReadAt_ < kModifierWaitClocks; }

    // The bottom line of the message area's frame, as the capture dialog draws it.
    bool frameBottomShown() const {
        if (uint8_t(textCell(kFrameLeft, kFrameBottom)) != 0xC8) return false;
        if (uint8_t(textCell(kFrameRight, kFrameBottom)) != 0xBC) return false;
        for (int column = kFrameLeft + 1; column < kFrameRight; ++column)
            if (uint8_t(textCell(column, kFrameBottom)) != 0xCD) return false;
        return true;
    }

    // Draws the note over the frame's bottom line once, in yellow on its background.
    void showModifierNote(bool wanted) {
        if (!wanted || noteShown_) return;
        if (frame_.empty()) frame_ += "\x1b[?25l";
        moveTo(kNoteColumn, kFrameBottom);
        setAttribute(uint8_t((textCell(kNoteColumn, kFrameBottom) >> 8 & 0x70) | 0x0E));
        frame_ += kModifierNote;
        termColumn_ += int(kModifierNote.size());
        noteShown_ = true;
    }

    Machine& m_;
    bool fullScreen_ = false;
    bool noteShown_ = false;     // the terminal shows the modifier note
    bool noteReported_ = false;  // said once on standard error
    uint64_t shiftReadAt_ = kNever;
    bool valid_ = false;  // shown_ holds what the terminal shows
    uint16_t shown_[kTextColumns * kTextRows] = {};
    int attr_ = -1;
    int termColumn_ = -1, termRow_ = -1;
    TextCursor cursor_;
    bool cursorShown_ = false;
    TerminalOutput out_;
    TerminalSizeProbe size_;
    bool hookSignals_;
    std::string frame_;
};

}  // namespace

void requestTextRepaint() { repaintRequested.store(true); }

std::unique_ptr<Host> makeTextTerminal(Machine& m, TerminalOutput out, TerminalSizeProbe size) {
    return std::make_unique<TextTerminal>(m, std::move(out), std::move(size), false);
}

void attachTextTerminal(Machine& m) {
    auto toStdout = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
    repaintRequested.store(false);
    m.addHost(std::make_unique<TextTerminal>(m, toStdout, standardOutputSize, true));
}

}  // namespace pc::internal
