// BIOS keyboard: the key buffer, int 16h functions 00h, 01h, 02h, 10h, 11h, 12h, and
// the tables that turn scan codes and modifiers into BIOS key words.
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc {

// A new key goes count_ places past the head, modulo 15: with head_ 13 and count_ 4 it lands in
// slot 2. A full buffer refuses the key and keeps the older ones.
bool KeyboardBuffer::push(uint16_t key) {
    if (count_ >= kCapacity) return false;
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

std::optional<uint16_t> KeyboardBuffer::peek() const {
    if (!count_) return std::nullopt;
    return keys_[head_];
}

// Only the head moves on; the old word stays in its slot until a push overwrites it. An empty
// buffer gives nullopt and changes nothing.
std::optional<uint16_t> KeyboardBuffer::pop() {
    if (!count_) return std::nullopt;
    uint16_t k = keys_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return k;
}

std::function<void()> shiftStateRead;

// Built at the first call and shared by the whole process, so queued keys and the shift state
// belong to no single Machine.
KeyboardBuffer& keyboard() {
    static KeyboardBuffer k;
    return k;
}

MouseState& mouse() {
    static MouseState m;
    return m;
}

GamePortState& gamePort() {
    static GamePortState g;
    return g;
}

namespace {

// Per scan code: the character without and with Shift (0: none).
struct KeyChars {
    uint8_t scan;
    char normal, shifted;
};
constexpr KeyChars kCharKeys[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},  {0x07, '6', '^'},
    {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'},  {0x0D, '=', '+'},
    {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'},  {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'},
    {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},  {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},
    {0x31, 'n', 'N'},  {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// The pointer leads into the constant table, so it stays valid. nullptr means the key is not in
// it, which biosKeyFromScan turns into 0.
const KeyChars* charKey(uint8_t scan) {
    for (auto& k : kCharKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

struct NamedKey {
    const char* name;
    uint8_t scan;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x1C}, {"Esc", 0x01},  {"Space", 0x39}, {"Tab", 0x0F},    {"Backspace", 0x0E},
    {"Up", 0x48},    {"Down", 0x50}, {"Left", 0x4B},  {"Right", 0x4D},  {"Home", 0x47},
    {"End", 0x4F},   {"PgUp", 0x49}, {"PgDn", 0x51},  {"Insert", 0x52}, {"Delete", 0x53},
    {"F1", 0x3B},    {"F2", 0x3C},   {"F3", 0x3D},    {"F4", 0x3E},     {"F5", 0x3F},
    {"F6", 0x40},    {"F7", 0x41},   {"F8", 0x42},    {"F9", 0x43},     {"F10", 0x44},
};

// word(0x1E, 'a') gives 1E61h.
uint16_t word(uint8_t scan, uint8_t ch) { return uint16_t((scan << 8) | ch); }

struct Modifiers {
    bool shifted, ctrl, alt;
};

// Keys other than characters: their words alone, with Shift, Ctrl and Alt (Alt before
// Ctrl before Shift); 0 where Ctrl or Alt changes nothing.
struct SpecialKey {
    uint8_t scan;
    uint16_t normal, shifted, ctrl, alt;
};

constexpr SpecialKey kSpecialKeys[] = {
    {0x01, 0x011B, 0x011B, 0, 0},            // Esc
    {0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // Enter
    {0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x47, 0x4700, 0x4700, 0x7700, 0},       // Home
    {0x48, 0x4800, 0x4800, 0x8D00, 0},       // Up
    {0x49, 0x4900, 0x4900, 0x8400, 0},       // PgUp
    {0x4B, 0x4B00, 0x4B00, 0x7300, 0},       // Left
    {0x4D, 0x4D00, 0x4D00, 0x7400, 0},       // Right
    {0x4F, 0x4F00, 0x4F00, 0x7500, 0},       // End
    {0x50, 0x5000, 0x5000, 0x9100, 0},       // Down
    {0x51, 0x5100, 0x5100, 0x7600, 0},       // PgDn
    {0x52, 0x5200, 0x5200, 0x9200, 0},       // Insert
    {0x53, 0x5300, 0x5300, 0x9300, 0},       // Delete
    {0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x40, 0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x43, 0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x44, 0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x57, 0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x58, 0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
};

const SpecialKey* specialKey(uint8_t scan) {
    for (auto& k : kSpecialKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

uint16_t specialWord(const SpecialKey& k, Modifiers m) {
    if (m.alt && k.alt) return k.alt;
    if (m.ctrl && k.ctrl) return k.ctrl;
    return m.shifted ? k.shifted : k.normal;
}

uint16_t altCharWord(uint8_t scan) {
    if (scan >= 0x02 && scan <= 0x0D) return word(uint8_t(0x78 + scan - 0x02), 0);  // the digit row
    if (scan == 0x39) return word(0x39, 0x20);
    return word(scan, 0);
}

// Ctrl with a character key: letters give 1 to 26, a few others their control codes.
struct CtrlChar {
    char c;
    uint8_t code;
};
constexpr CtrlChar kCtrlChars[] = {{'2', 0x00}, {'6', 0x1E},  {'-', 0x1F}, {'[', 0x1B},
                                   {']', 0x1D}, {'\\', 0x1C}, {' ', 0x20}};

uint16_t ctrlCharWord(uint8_t scan, char c) {
    if (c >= 'a' && c <= 'z') return word(scan, uint8_t(c - 'a' + 1));
    for (auto& k : kCtrlChars)
        if (k.c == c) return word(scan, k.code);
    return 0;
}

}  // namespace

uint16_t biosKeyFromScan(uint8_t scan, uint16_t shift) {
    const Modifiers m{bool(shift & (kShiftLeft | kShiftRight)), bool(shift & kShiftCtrl), bool(shift & kShiftAlt)};
    if (const SpecialKey* k = specialKey(scan)) return specialWord(*k, m);
    const KeyChars* k = charKey(scan);
    if (!k) return 0;
    if (m.alt) return altCharWord(scan);
    if (m.ctrl) return ctrlCharWord(scan, k->normal);
    return word(scan, uint8_t(m.shifted ? k->shifted : k->normal));
}

uint16_t biosKeyFromChar(uint8_t c) {
    if (c == 13) return word(0x1C, 0x0D);
    if (c == 27) return word(0x01, 0x1B);
    if (c == 8) return word(0x0E, 0x08);
    if (c == 9) return word(0x0F, 0x09);
    if (c >= 1 && c <= 26) {
        // Code 3 looks for 'c' and gives 2E03h, the same word as Ctrl+C.
        for (auto& k : kCharKeys)
            if (k.normal == char('a' + c - 1)) return word(k.scan, c);
    }
    for (auto& k : kCharKeys) {
        // No shift state is needed, since the character itself tells which half of the entry
        // matched: '?' gives 353Fh, with the scan of the slash key.
        if (uint8_t(k.normal) == c) return word(k.scan, c);
        if (uint8_t(k.shifted) == c) return word(k.scan, c);
    }
    // Characters beyond ASCII come through the keyboard driver with no scan code.
    return word(0, c);
}

// Prefixes are stripped first, in either order; the rest is tried as a key name and then as a
// single character. A name that fits neither, or a combination that has no key word, gives
// nullopt.
std::optional<uint16_t> biosKeyFromName(std::string_view name) {
    uint16_t shift = 0;
    for (;;) {
        // Something must follow the prefix: "Ctrl+" alone stays whole and then matches no key.
        if (name.size() > 5 && name.substr(0, 5) == "Ctrl+") {
            shift |= kShiftCtrl;
            name.remove_prefix(5);
        } else if (name.size() > 4 && name.substr(0, 4) == "Alt+") {
            shift |= kShiftAlt;
            name.remove_prefix(4);
        } else {
            break;
        }
    }
    for (auto& k : kNamedKeys) {
        // The match is exact, letter case included, so "enter" finds nothing.
        if (name == k.name) {
            uint16_t w = biosKeyFromScan(k.scan, shift);
            if (!w) return std::nullopt;
            return w;
        }
    }
    if (name.size() == 1) {
        auto c = uint8_t(name[0]);
        // Without modifiers the character carries its own case, so "A" gives 1E41h although no
        // Shift is set.
        if (shift == 0) return biosKeyFromChar(c);
        for (auto& k : kCharKeys) {
            // Letters match in either case, so "Ctrl+C" and "Ctrl+c" are the same key; a shifted
            // symbol such as "_" finds the key that types it.
            if (uint8_t(std::tolower(c)) == uint8_t(k.normal) || (c == uint8_t(k.shifted) && !std::isalpha(c))) {
                uint16_t s = shift;
                if (c == uint8_t(k.shifted) && c != uint8_t(k.normal) && !std::isalpha(c)) s |= kShiftLeft;
                uint16_t w = biosKeyFromScan(k.scan, s);
                if (!w) return std::nullopt;
                return w;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

namespace internal {
namespace {

void keyboardService(Regs& r) {
    Machine& m = Machine::get();
    auto& kb = keyboard();
    switch (r.ah()) {
    case 0x00:
    case 0x10:
        // After the first look, a poll that finds nothing changes nothing.
        for (bool first = true;; first = false) {
            m.pollAwaitingKey(first);
            if (!kb.empty()) break;
            inputPolled();
        }
        r.ax = *kb.pop();
        return;
    case 0x01:
    case 0x11: {
        m.poll();
        if (kb.empty()) inputPolled();
        auto k = kb.peek();
        r.zero = !k;
        if (k) r.ax = *k;
        return;
    }
    case 0x02:
        m.poll();
        if (shiftStateRead) shiftStateRead();
        r.setAl(uint8_t(kb.shiftState & 0x0F));
        return;
    case 0x12:
        m.poll();
        if (shiftStateRead) shiftStateRead();
        // Low byte as function 02h; the high byte tells the left and right Ctrl and
        // Alt apart, which the hosts do not: both are reported as the left key.
        r.ax = uint16_t((kb.shiftState & 0x0F) | ((kb.shiftState & kShiftCtrl) ? 0x0100 : 0) |
                        ((kb.shiftState & kShiftAlt) ? 0x0200 : 0));
        return;
    default: return;
    }
}

}  // namespace

void installKeyboardBios() { setVector(0x16, installBiosCode(keyboardService)); }

// The program asks for input: the end of standard input or of the script may end it.
void inputPolled() {
    Machine& m = Machine::get();
    auto& s = m.impl();
    // This test stands first so that neither the exit below is thrown nor a script step taken
    // while interruptDepth is above zero.
    if (s.interruptDepth > 0) return;
    // Keys already queued are still handed out after the input has ended; only an empty buffer
    // ends the program.
    if (s.keyboardInputEnded && keyboard().empty()) {
        // Nothing can type any more: end as the script's end does, but through the
        // exit steps, so a program can take back what it began.
        std::fflush(stdout);
        // stdout was flushed first, so the program's own output is written out before this
        // message.
        std::fprintf(stderr, "pc: standard input ended\n");
        throw ProgramExit{kInputEndedCode, false, false, true};
    }
    if (s.scripted) s.script->inputPolled(m);
}

// Only a flag is set here; the exit is thrown later, by the first inputPolled outside an interrupt
// that finds the buffer empty.
void keyboardInputEnded() { Machine::get().impl().keyboardInputEnded = true; }

}  // namespace internal
}  // namespace pc
