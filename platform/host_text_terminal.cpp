// The text screen shown in the host's terminal: the alternate screen with ANSI colours
// and positions, code page 852 drawn as UTF-8, only the cells that changed redrawn.
// It takes the terminal over only once the program draws on the text screen, so the
// console lines printed before stay as they are, and gives it back at a mode reset,
// in graphics modes and at the end. A terminal smaller than 80 x 25 gets a note of the
// size it must have, and the program waits until it has it; a resize or Ctrl+L draws
// the whole screen again.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/cp852.h"
#include "platform/text_screen.h"

namespace pc::internal {
namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[3];
volatile sig_atomic_t signalsHooked = 0;

void restoreSignals() {
    if (!signalsHooked) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &savedActions[i], nullptr);
    signalsHooked = 0;
}

void onSignal(int sig) {
    ssize_t unused = ::write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
    (void)unused;
    restoreSignals();
    raise(sig);
}

void hookSignals() {
    if (signalsHooked) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &savedActions[i]);
    signalsHooked = 1;
}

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
    }
    ~TextTerminal() override {
        leave();
        setTextScreenListener(nullptr);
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
        if (hookSignals_) hookSignals();
        send(kEnter);
        fullScreen_ = true;
        valid_ = false;
    }

    void leave() {
        if (!fullScreen_) return;
        send(kLeave);
        if (hookSignals_) restoreSignals();
        fullScreen_ = false;
    }

    void send(std::string_view text) { out_(text); }

    // Too small a terminal would show a cut screen that looks whole: say how big it
    // must be, and hold the program until it is.
    void waitForRoom() {
        std::optional<TerminalSize> size = size_ ? size_() : std::nullopt;
        if (fitsTextScreen(size)) return;
        TerminalSize told{};
        while (!fitsTextScreen(size)) {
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

    Machine& m_;
    bool fullScreen_ = false;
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
