/*
 * Turns the text of an input script into a list of steps and plays them into the emulated
 * keyboard, mouse and game port as machine time passes. Parsing checks the arguments of each line
 * and reduces them to numbers, so playback does no checks of its own. Playback keeps its place
 * between calls: it returns early while a wait runs or a typed key is still unread, and has to be
 * called again to go on. Parsing resets that place and the pending wait.
 */
#include "platform/script.h"

#include <fstream>
#include <sstream>

#include "platform/bios.h"
#include "platform/cp852.h"
#include "platform/machine.h"

namespace pc {
namespace {

// Takes plain decimal digits only, so a sign or a blank fails. The limit of ten digits keeps the
// sum far below what 64 bits hold, and `out` is written only on success.
bool parseNumber(const std::string& s, uint32_t& out, uint32_t max) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    out = uint32_t(v);
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool shiftBit(const std::string& name, uint32_t& bit) {
    if (name == "LShift") bit = kShiftLeft;
    else if (name == "RShift") bit = kShiftRight;
    else if (name == "Ctrl") bit = kShiftCtrl;
    else if (name == "Alt") bit = kShiftAlt;
    else return false;
    return true;
}

}  // namespace

// A file that cannot be opened returns before the parser runs, so the steps loaded earlier stay as
// they were.
bool InputScript::load(const std::string& hostPath, std::string& error) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        error = "pc: PC_INPUT='" + hostPath + "': the script cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), error);
}

// Stops at the first bad line; the steps of the lines before it remain in lines_.
bool InputScript::parse(const std::string& text, std::string& error) {
    lines_.clear();
    next_ = 0;
    notBefore_ = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        // `text` keeps its spaces; everything else drops a trailing comment.
        if (word != "text") {
            // The cut comes before the split into words and applies inside a word too: "snap a#1"
            // gives the path "a".
            if (auto hash = rest.find('#'); hash != std::string::npos) rest = rest.substr(0, hash);
            rest = trim(rest);
        } else {
            // Only inner spaces survive: the leading ones go here, the trailing ones went when the
            // line was trimmed.
            size_t a = rest.find_first_not_of(" \t");
            rest = a == std::string::npos ? std::string() : rest.substr(a);
        }
        std::istringstream args(rest);
        std::vector<std::string> parts;
        for (std::string p; args >> p;) parts.push_back(p);
        // Returns false so that a failing branch can report its form and leave the parser in one
        // statement.
        auto bad = [&](const std::string& form) {
            error = "pc: PC_INPUT line " + std::to_string(number) + ": '" + line + "' is not understood: " + form;
            return false;
        };
        ScriptLine l{ScriptLine::Wait, number};
        if (word == "wait") {
            if (parts.size() != 1 || !parseNumber(parts[0], l.a, 100000000)) return bad("wait N (clock ticks)");
            l.kind = ScriptLine::Wait;
        } else if (word == "key") {
            if (parts.size() != 1) return bad("key NAME, e.g. key Enter, key a, key Ctrl+F1");
            auto k = biosKeyFromName(parts[0]);
            if (!k) return bad("key NAME: a character, Enter, Esc, Space, Tab, Backspace, Up, Down, Left, Right, "
                               "Home, End, PgUp, PgDn, Insert, Delete, F1..F10, optionally Ctrl+ or Alt+");
            l.kind = ScriptLine::Key;
            l.a = *k;
        } else if (word == "text") {
            // One Key step for each character, all with the same line number; an empty text adds
            // none. The cast to uint8_t keeps codes above 127 from turning negative where char is
            // signed.
            std::string cp = utf8ToCp852(rest);
            for (char c : cp) {
                ScriptLine k{ScriptLine::Key, number};
                k.a = biosKeyFromChar(uint8_t(c));
                lines_.push_back(k);
            }
            continue;
        } else if (word == "hold" || word == "release") {
            if (parts.size() != 1 || !shiftBit(parts[0], l.a)) return bad(word + " LShift|RShift|Ctrl|Alt");
            l.kind = word == "hold" ? ScriptLine::Hold : ScriptLine::Release;
        } else if (word == "mouse") {
            if (parts.size() != 2 || !parseNumber(parts[0], l.a, 639) || !parseNumber(parts[1], l.b, 199))
                return bad("mouse X Y with X 0..639 and Y 0..199");
            l.kind = ScriptLine::Mouse;
        } else if (word == "buttons") {
            if (parts.size() != 1 || !parseNumber(parts[0], l.a, 7)) return bad("buttons B (bits 1 left, 2 right, 4 middle)");
            l.kind = ScriptLine::Buttons;
        } else if (word == "joy") {
            if (parts.size() != 2 || !parseNumber(parts[0], l.a, 65535) || !parseNumber(parts[1], l.b, 65535))
                return bad("joy X Y (axis counts 0..65535)");
            l.kind = ScriptLine::Joy;
        } else if (word == "joybuttons") {
            if (parts.size() != 1 || !parseNumber(parts[0], l.a, 255)) return bad("joybuttons B (bits 1 to 8)");
            l.kind = ScriptLine::JoyButtons;
        } else if (word == "snap") {
            // Takes the whole rest, not the split words, so a file name may hold spaces.
            if (rest.empty()) return bad("snap FILE");
            l.kind = ScriptLine::Snap;
            l.path = rest;
        } else {
            return bad("one of wait, key, text, hold, release, mouse, buttons, joy, joybuttons, snap");
        }
        lines_.push_back(l);
    }
    return true;
}

// Only Wait and Key steps can hold the script up. Others run at once, so a release right after a
// key is carried out in the same call that typed the key.
void InputScript::run(Machine& m) {
    while (next_ < lines_.size()) {
        if (m.now() < notBefore_) return;
        const ScriptLine& l = lines_[next_];
        switch (l.kind) {
        case ScriptLine::Wait:
            // Counted from the moment the step is carried out, with 65536 units of now() to a
            // tick: "wait 2" reached at 1000 lets the next step run from 132072. The product is
            // made in 64 bits, as it passes 32 bits from 65536 ticks on.
            notBefore_ = m.now() + uint64_t(l.a) * 65536;
            break;
        case ScriptLine::Key:
            // Typed at the program's pace: only into an empty buffer.
            if (!keyboard().empty()) return;
            // The return above leaves next_ alone, so the same key is tried again on the next
            // call.
            keyboard().push(uint16_t(l.a));
            break;
        case ScriptLine::Hold: keyboard().shiftState |= uint16_t(l.a); break;
        case ScriptLine::Release: keyboard().shiftState &= uint16_t(~l.a); break;
        case ScriptLine::Mouse:
            mouse().x = int(l.a);
            mouse().y = int(l.b);
            break;
        case ScriptLine::Buttons: mouse().setButtons(uint8_t(l.a)); break;
        case ScriptLine::Joy:
            gamePort().axes[0] = uint16_t(l.a);
            gamePort().axes[1] = uint16_t(l.b);
            break;
        case ScriptLine::JoyButtons: gamePort().buttons = uint8_t(l.a); break;
        case ScriptLine::Snap: m.snap(l.path); break;
        }
        ++next_;
    }
}

}  // namespace pc
