// The terminal's keyboard for text-mode programs: raw mode, escape sequences of
// common terminals to BIOS key words, UTF-8 to code page 852. Without a terminal, a
// pipe or file on standard input types the same way; its end ends the program once
// every key has been taken.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <string>

#include "platform/bios/bios.h"
#include "platform/devices/video/text_screen.h"
#include "platform/host/hosts.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

// How long an ESC waits for the rest of a sequence before it is the Esc key.
constexpr auto kLoneEscape = std::chrono::milliseconds(40);

termios savedTermios;
bool rawActive = false;

void restoreTerminal() {
    if (rawActive) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
        rawActive = false;
    }
}

struct Sequence {
    const char* text;
    uint8_t scan;
};
// After ESC.
constexpr Sequence kSequences[] = {
    {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},   {"OA", 0x48},
    {"OB", 0x50},   {"OC", 0x4D},   {"OD", 0x4B},   {"OH", 0x47},   {"OF", 0x4F},   {"[1~", 0x47},  {"[2~", 0x52},
    {"[3~", 0x53},  {"[4~", 0x4F},  {"[5~", 0x49},  {"[6~", 0x51},  {"[7~", 0x47},  {"[8~", 0x4F},  {"OP", 0x3B},
    {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},   {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},
    {"[15~", 0x3F}, {"[17~", 0x40}, {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44}, {"[[A", 0x3B},
    {"[[B", 0x3C},  {"[[C", 0x3D},  {"[[D", 0x3E},  {"[[E", 0x3F},  {"[23~", 0x57}, {"[24~", 0x58},
};

class TerminalKeyboard : public Host {
public:
    explicit TerminalKeyboard(bool terminal) {
        if (terminal && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
            termios raw = savedTermios;
            raw.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));
            raw.c_iflag &= tcflag_t(~(IXON | ICRNL | INLCR));
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) {
                rawActive = true;
                addSignalRestore(restoreTerminal);
                std::atexit(restoreTerminal);
            }
        }
    }
    ~TerminalKeyboard() override { restoreTerminal(); }
    void shutdown() override { restoreTerminal(); }
    int inputDescriptor() override { return ended_ ? kNoInput : STDIN_FILENO; }
    // A lone ESC becomes the Esc key once its moment has passed.
    std::chrono::steady_clock::time_point pumpBy() override {
        if (pending_.empty()) return std::chrono::steady_clock::time_point::max();
        return lastInput_ + kLoneEscape;
    }

    void pump() override {
        char buf[256];
        while (!ended_) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            if (p.revents & POLLNVAL) {
                ended_ = true;  // closed
                break;
            }
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            if (n <= 0) {
                ended_ = true;  // at its end, or hung up
                break;
            }
            pending_.append(buf, size_t(n));
            lastInput_ = std::chrono::steady_clock::now();
        }
        flushQueued();
        parse();
        if (ended_ && !pending_.empty() && pending_[0] == 0x1B) {
            pending_.erase(0, 1);  // a lone ESC at the end is the Esc key
            key(biosKeyFromScan(0x01, 0));
            parse();
        }
        if (ended_ && pending_.empty() && queued_.empty() && !reported_) {
            reported_ = true;
            keyboardInputEnded();
        }
    }

private:
    // Keys beyond what the BIOS buffer holds wait here, so pasted text is not lost.
    void key(uint16_t w) {
        if (w) queued_.push_back(w);
        flushQueued();
    }
    void flushQueued() {
        bool pushed = false;
        while (!queued_.empty() && keyboard().push(queued_.front())) {
            queued_.pop_front();
            pushed = true;
        }
        if (pushed && Machine::exists()) Machine::get().inputArrived();
    }

    void parse() {
        while (!pending_.empty()) {
            auto c = uint8_t(pending_[0]);
            if (!(c == 0x1B ? takeEscape() : takeByte(c))) return;  // wait for more
        }
    }

    static uint16_t asciiKey(uint8_t c) {
        if (c == 0x7F || c == 0x08) return biosKeyFromScan(0x0E, 0);
        if (c == '\r' || c == '\n') return biosKeyFromScan(0x1C, 0);
        return biosKeyFromChar(c);
    }

    // The bytes of the UTF-8 sequence that `c` starts; 1 for a stray byte.
    static size_t utf8Length(uint8_t c) {
        if ((c & 0xE0) == 0xC0) return 2;
        if ((c & 0xF0) == 0xE0) return 3;
        return (c & 0xF8) == 0xF0 ? 4 : 1;
    }

    // The key that starts with ESC; false while it may still be incomplete.
    bool takeEscape() {
        if (pending_.size() == 1) {
            // A lone ESC is the Esc key once nothing follows it for a moment.
            if (std::chrono::steady_clock::now() - lastInput_ < kLoneEscape) return false;
            key(biosKeyFromScan(0x01, 0));
            pending_.erase(0, 1);
            return true;
        }
        size_t used = 0;
        if (parseSequence(used)) {
            pending_.erase(0, used);
            return true;
        }
        if (used == SIZE_MAX) return false;
        // ESC + character: Alt with that key.
        uint16_t w = biosKeyFromChar(uint8_t(pending_[1]));
        key(biosKeyFromScan(uint8_t(w >> 8), kShiftAlt));
        pending_.erase(0, 2);
        return true;
    }

    // The key of a plain byte or UTF-8 character; false while the character is incomplete.
    bool takeByte(uint8_t c) {
        if (c == 0x0C) requestTextRepaint();  // Ctrl+L, and the key goes on to the program
        if (c < 0x80) {
            key(asciiKey(c));
            pending_.erase(0, 1);
            return true;
        }
        const size_t len = utf8Length(c);
        if (pending_.size() < len) return false;
        std::string cp = utf8ToCp852(pending_.substr(0, len));
        if (!cp.empty() && cp[0] != '?') key(biosKeyFromChar(uint8_t(cp[0])));
        pending_.erase(0, len);
        return true;
    }

    // ESC-prefixed sequences; `used` is SIZE_MAX when the sequence is incomplete.
    bool parseSequence(size_t& used) {
        std::string_view rest(pending_);
        rest.remove_prefix(1);
        if (rest[0] != '[' && rest[0] != 'O') return false;
        // Find the end of a CSI sequence: a final byte 0x40..0x7E after parameters.
        size_t end = 1;
        if (rest.size() >= 2 && rest[0] == '[' && rest[1] == '[') end = 2;
        while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) ++end;
        if (end >= rest.size()) {
            if (std::chrono::steady_clock::now() - lastInput_ < kLoneEscape) {
                used = SIZE_MAX;
                return false;
            }
            return false;
        }
        std::string seq(rest.substr(0, end + 1));
        uint16_t shift = 0;
        // "[1;5A": modifiers 2 Shift, 3 Alt, 5 Ctrl.
        if (auto semi = seq.find(';'); semi != std::string::npos) {
            int mod = std::atoi(seq.c_str() + semi + 1) - 1;
            if (mod & 1) shift |= kShiftLeft;
            if (mod & 2) shift |= kShiftAlt;
            if (mod & 4) shift |= kShiftCtrl;
            std::string base = seq.substr(0, semi);
            char final = seq.back();
            seq = (base == "[1" && final != '~') ? std::string("[") + final : base + final;
        }
        for (auto& s : kSequences) {
            if (seq == s.text) {
                key(biosKeyFromScan(s.scan, shift));
                used = 1 + end + 1;
                return true;
            }
        }
        used = 1 + end + 1;  // unknown sequence: swallowed
        return true;
    }

    std::string pending_;
    std::deque<uint16_t> queued_;
    bool ended_ = false;
    bool reported_ = false;
    std::chrono::steady_clock::time_point lastInput_;
};

}  // namespace

void attachTerminalKeyboard(Machine& m) {
    bool terminal = isatty(STDIN_FILENO);
    // A window takes the keys: then only a terminal types as well.
    if (!terminal && m.config().display == DisplayMode::Window) return;
    m.addHost(std::make_unique<TerminalKeyboard>(terminal));
}

}  // namespace pc::internal
