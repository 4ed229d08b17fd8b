/*
 * Reads a script line by line and turns it into keystrokes, shift states, mouse and stick
 * positions, snapshots and memory logs. load() and parse() first run check() over the whole input,
 * then rewind() and fetch() the first line that does something into current_. From then on poll()
 * drives run(), which carries out current_ and fetches the next until a wait is unfinished or an
 * earlier key is still unread. When nothing is pending and the keyboard is empty, poll() notes the
 * time, and inputPolled() switches the machine off once the grace has passed. nextDue() reports
 * the same schedule without changing it.
 */
#include "platform/host/script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/bios/bios.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

// After the script's last line, the program gets this long to finish what it was
// doing before an input request switches the machine off.
constexpr uint64_t kScriptGraceClocks = 2 * 65536;

// Takes decimal digits only: a sign, a blank or an empty string fails, and `out` is left alone
// then. At most ten characters are accepted, so `v` stays below 10,000,000,000 and cannot overflow
// 64 bits before it is compared with `max`.
bool parseNumber(std::string_view s, uint32_t& out, uint32_t max) {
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

// The result is a view into `s`, not a copy; readTextLine() depends on that when it measures byte
// offsets from the start of the raw line.
std::string_view trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Names match exactly, case included, and there is no plain "Shift": a script has to say which
// side.
bool shiftBit(std::string_view name, uint32_t& bit) {
    if (name == "LShift") bit = kShiftLeft;
    else if (name == "RShift") bit = kShiftRight;
    else if (name == "Ctrl") bit = kShiftCtrl;
    else if (name == "Alt") bit = kShiftAlt;
    else return false;
    return true;
}

// A line of the script: nothing to do (blank or comment), a line, or an error.
enum class Parsed { Nothing, Line, Error };

// A `text` line types bytes a to b of the line itself (InputScript::fetch keeps it),
// its spaces and its '#' too.
void readTextLine(std::string_view raw, std::string_view line, std::string_view rest, ScriptLine& l) {
    // Offsets count from the start of `raw`, so they also hold in line_, which has the same bytes.
    // For "  text  a # b" the word starts at byte 2, `a` becomes 8 and `b` 13, which is "a # b".
    // Blanks before the first character and at the end of the line are not typed. With nothing
    // after the word, `a` equals `b`, and fetch() passes over the line.
    size_t a = rest.find_first_not_of(" \t");
    l.kind = ScriptLine::Text;
    l.b = uint32_t(line.data() + line.size() - raw.data());
    l.a = a == std::string_view::npos ? l.b : uint32_t(rest.data() + a - raw.data());
}

// A run of blanks counts as one separator, so "200   210" gives two words and an empty string
// gives none. The words are views and live only as long as the line they were cut from.
std::vector<std::string_view> splitWords(std::string_view rest) {
    std::vector<std::string_view> parts;
    for (size_t at = 0; at < rest.size();) {
        size_t a = rest.find_first_not_of(" \t", at);
        if (a == std::string_view::npos) break;
        size_t b = rest.find_first_of(" \t", a);
        if (b == std::string_view::npos) b = rest.size();
        parts.push_back(rest.substr(a, b - a));
        at = b;
    }
    return parts;
}

// The lines that take one or two numbers.
struct NumberLine {
    // `maxB` counts only when `count` is 2; `form` is the text an error message shows for the
    // line.
    std::string_view word;
    ScriptLine::Kind kind;
    size_t count;
    uint32_t maxA, maxB;
    std::string_view form;
};

// A new word here needs its own case in run() and a place in the list of words at the end of
// readArguments().
constexpr NumberLine kNumberLines[] = {
    {"wait", ScriptLine::Wait, 1, 100000000, 0, "wait N (clock ticks)"},
    {"mouse", ScriptLine::Mouse, 2, 639, 199, "mouse X Y with X 0..639 and Y 0..199"},
    {"buttons", ScriptLine::Buttons, 1, 7, 0, "buttons B (bits 1 left, 2 right, 4 middle)"},
    {"joy", ScriptLine::Joy, 2, 65535, 65535, "joy X Y (axis counts 0..65535)"},
    {"joybuttons", ScriptLine::JoyButtons, 1, 255, 0, "joybuttons B (bits 1 to 8)"},
};

// The count is compared first, so parts[0] and parts[1] exist when they are read. `l.a` may
// already be set when the second number fails; the caller then reports an error.
bool readNumbers(const NumberLine& n, const std::vector<std::string_view>& parts, ScriptLine& l) {
    if (parts.size() != n.count || !parseNumber(parts[0], l.a, n.maxA)) return false;
    return n.count == 1 || parseNumber(parts[1], l.b, n.maxB);
}

// Reads a line's arguments into `l`; on an error, the form the line takes.
std::optional<std::string> readArguments(std::string_view word, const std::vector<std::string_view>& parts,
                                         std::string_view rest, ScriptLine& l) {
    // A word found in the table is settled here: wrong numbers return its form at once instead of
    // falling through to the list of known words.
    for (const NumberLine& n : kNumberLines) {
        if (word != n.word) continue;
        if (!readNumbers(n, parts, l)) return std::string(n.form);
        l.kind = n.kind;
        return std::nullopt;
    }
    // The '#' comment is already cut off here and blanks separate words, so a space is written as
    // `key Space`, and a '#' can be typed only by a `text` line.
    if (word == "key") {
        if (parts.size() != 1) return "key NAME, e.g. key Enter, key a, key Ctrl+F1";
        auto k = biosKeyFromName(parts[0]);
        if (!k)
            return "key NAME: a character, Enter, Esc, Space, Tab, Backspace, Up, Down, Left, Right, "
                   "Home, End, PgUp, PgDn, Insert, Delete, F1..F10, optionally Ctrl+ or Alt+";
        l.kind = ScriptLine::Key;
        l.a = *k;
    } else if (word == "hold" || word == "release") {
        if (parts.size() != 1 || !shiftBit(parts[0], l.a)) return std::string(word) + " LShift|RShift|Ctrl|Alt";
        l.kind = word == "hold" ? ScriptLine::Hold : ScriptLine::Release;
    } else if (word == "snap" || word == "memory") {
        // The whole rest is the file name, not its first word, so "snap my shot.bmp" writes to "my
        // shot.bmp".
        if (rest.empty()) return std::string(word) + " FILE";
        l.kind = word == "snap" ? ScriptLine::Snap : ScriptLine::Memory;
        l.path = std::string(rest);
    } else {
        return "one of wait, key, text, hold, release, mouse, buttons, joy, joybuttons, snap, memory";
    }
    return std::nullopt;
}

// Control bytes are escaped so that a binary file given by mistake does not act on the terminal.
// The cut to 120 bytes comes before the escaping, so the printed text can be longer than that.
std::string notUnderstood(std::string_view line, int number, const std::string& form) {
    constexpr size_t kShown = 120;
    std::string shown = internal::escapeControlBytes(line.substr(0, kShown));
    if (line.size() > kShown) shown += "...";
    return "pc: PC_INPUT line " + std::to_string(number) + ": '" + shown + "' is not understood: " + form;
}

Parsed parseLine(std::string_view raw, int number, ScriptLine& l, std::string& error) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = trim(raw);
    if (line.empty() || line[0] == '#') return Parsed::Nothing;
    size_t sp = line.find_first_of(" \t");
    std::string_view word = line.substr(0, sp);
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    // `l` is used again from line to line; this clears the numbers and the path the previous one
    // left.
    l = ScriptLine{ScriptLine::Wait, number};
    // Has to come before the '#' is looked for, since a `text` line types that character.
    if (word == "text") {
        readTextLine(raw, line, rest, l);
        return Parsed::Line;
    }
    // A '#' ends the arguments even inside a word: "wait 3 # why" leaves "3", and "snap a#1.bmp"
    // leaves "a".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    rest = trim(rest);
    if (std::optional<std::string> form = readArguments(word, splitWords(rest), rest, l)) {
        error = notUnderstood(line, number, *form);
        return Parsed::Error;
    }
    return Parsed::Line;
}

}  // namespace

bool InputScript::check(std::istream& in, std::string& error) {
    // The start of each line first: a `text` line is passed over unread (any byte can
    // be typed), so checking costs memory for the longest other line only.
    constexpr std::streamsize kStart = 4096;
    constexpr auto kEnd = std::char_traits<char>::eof();
    char start[kStart];
    std::string raw;
    ScriptLine l{ScriptLine::Wait};
    longest_ = 0;
    writes_.clear();
    for (int number = 1; in.peek() != kEnd; ++number) {
        // Stores at most 4095 bytes and a closing zero, and leaves the line feed in the stream, so
        // the peek below can tell a complete line from a longer one.
        in.get(start, kStart, '\n');
        size_t length = size_t(in.gcount());
        // get() sets the fail bit when it stores nothing. Left set, the next peek would report the
        // end, and the lines after an empty one would go unchecked.
        if (in.fail() && !in.eof()) in.clear();  // an empty line
        std::string_view head = trim(std::string_view(start, length));
        // The word must end after its four letters: "texture" is no `text` line and goes on to
        // parseLine().
        bool isText = head.substr(0, 4) == "text" && (head.size() == 4 || head[4] == ' ' || head[4] == '\t');
        if (in.peek() == '\n') {
            in.get();
        } else if (in.peek() != kEnd) {  // a line longer than its start
            if (isText) {
                in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
                // The count includes the line feed if there was one, so `length` can be one too
                // high; it only sizes a buffer.
                length += size_t(in.gcount());
            } else {
                raw.assign(start, size_t(kStart - 1));
                std::string rest;
                std::getline(in, rest);
                raw += rest;
                length = raw.size();
            }
        }
        longest_ = std::max(longest_, length);
        if (isText) continue;
        // A line of 4096 bytes or more was already put together in `raw` above; a shorter one is
        // still only in `start`.
        if (length < size_t(kStart)) raw.assign(start, length);
        if (parseLine(raw, number, l, error) == Parsed::Error) return false;
        if (l.kind == ScriptLine::Snap || l.kind == ScriptLine::Memory)
            writes_.push_back({number, l.kind == ScriptLine::Snap ? "snap" : "memory", l.path});
    }
    return true;
}

bool InputScript::load(const std::string& hostPath, std::string& error) {
    struct stat st {};
    auto in = std::make_unique<std::ifstream>();
    // Asked before opening, because opening a pipe can block and a directory has no lines to read.
    // The script is also read more than once, which needs a file that can be wound back.
    if (::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in->open(hostPath, std::ios::binary);
    if (!in->is_open()) {
        error = "pc: PC_INPUT='" + internal::escapeControlBytes(hostPath) +
                "' is not understood: " + std::string(findMachineVariable("PC_INPUT")->form);
        return false;
    }
    // The source and the stream are replaced only after the script has passed. lines() later
    // chooses between file and text by whether path_ is empty, so load() and parse() each clear
    // the other's member.
    if (!check(*in, error)) return false;
    text_.clear();
    path_ = hostPath;
    in_ = std::move(in);
    rewind();
    return true;
}

bool InputScript::parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    if (!check(in, error)) return false;
    text_ = text;
    path_.clear();
    in_ = std::make_unique<std::istringstream>(text_);
    rewind();
    return true;
}

void InputScript::rewind() {
    // check() leaves the stream at its end with error bits set, and seekg() does not move a stream
    // whose fail bit is set, so they are cleared first.
    in_->clear();
    in_->seekg(0);
    lineNumber_ = 0;
    notBefore_ = 0;
    pending_ = false;
    fetch();
}

void InputScript::fetch() {
    pending_ = false;
    if (!in_) return;
    // One buffer for every line, as long as the longest: a `text` line is typed from it.
    if (line_.capacity() < longest_ + 1) line_.reserve(longest_ + 1);
    std::string error;
    while (std::getline(*in_, line_)) {
        ++lineNumber_;
        // Blank lines and comments are skipped but still counted, so lineNumber_ stays the number
        // in the file. The file may have changed since the check; a line that no longer parses is
        // passed over too.
        if (parseLine(line_, lineNumber_, current_, error) != Parsed::Line) continue;
        if (current_.kind == ScriptLine::Text) {
            if (current_.a >= current_.b) continue;
            typing_.clear();
            typed_ = 0;
        }
        pending_ = true;
        return;
    }
}

std::vector<ScriptLine> InputScript::lines() const {
    // A second InputScript does the reading, so the position of this one does not move. If the
    // file can no longer be loaded, the copy has nothing pending and the list is empty.
    InputScript copy;
    std::string error;
    if (!path_.empty()) copy.load(path_, error);
    else copy.parse(text_, error);
    std::vector<ScriptLine> out;
    for (; copy.pending_; copy.fetch()) {
        if (copy.current_.kind != ScriptLine::Text) {
            out.push_back(copy.current_);
            continue;
        }
        const ScriptLine& t = copy.current_;
        // One key for each code page 852 character, not for each UTF-8 byte; all of them carry the
        // number of their `text` line.
        for (char c : utf8ToCp852(std::string_view(copy.line_).substr(t.a, t.b - t.a)))
            out.push_back(ScriptLine{ScriptLine::Key, t.lineNumber, biosKeyFromChar(uint8_t(c))});
    }
    return out;
}

void InputScript::run(Machine& m) {
    while (pending_) {
        // A wait delays the line after it, which is already in current_; returning without fetch()
        // keeps it there for the next run.
        if (m.now() < notBefore_) return;
        ScriptLine& l = current_;
        switch (l.kind) {
        // A tick is 65536 clocks, so `wait 5` adds 327680. The product is taken in 64 bits, since
        // the largest wait, 100000000 ticks, is far beyond 32. It counts from the moment the line
        // is run, even if the key before it is still unread.
        case ScriptLine::Wait: notBefore_ = m.now() + uint64_t(l.a) * 65536; break;
        case ScriptLine::Key:
            // Typed at the program's pace: only into an empty buffer.
            if (!keyboard().empty()) return;
            keyboard().push(uint16_t(l.a));
            break;
        case ScriptLine::Text:
            // One character goes in at a time. For "text ab", the first pass converts both letters
            // and types 'a'; the `continue` below then meets a full buffer here and returns. Once
            // 'a' is read, 'b' is typed, nothing is left, and the `break` leads to fetch().
            if (!keyboard().empty()) return;
            if (typed_ >= typing_.size()) {
                // The next piece of the line in code page 852, cut between characters.
                constexpr uint32_t kPiece = 4096;
                uint32_t end = std::min(l.a + kPiece, l.b);
                while (end < l.b && (uint8_t(line_[end]) & 0xC0) == 0x80) ++end;
                typing_ = utf8ToCp852(std::string_view(line_).substr(l.a, end - l.a));
                typed_ = 0;
                // `l.a` moves on as pieces are converted, so it marks what is still unconverted,
                // while typed_ counts within the present piece.
                l.a = end;
            }
            if (typed_ < typing_.size()) keyboard().push(biosKeyFromChar(uint8_t(typing_[typed_++])));
            if (typed_ < typing_.size() || l.a < l.b) continue;
            break;
        case ScriptLine::Hold: keyboard().shiftState |= uint16_t(l.a); break;
        // Clears only the named bit; other shift keys held by the script stay down.
        case ScriptLine::Release: keyboard().shiftState &= uint16_t(~l.a); break;
        case ScriptLine::Mouse: mouse().pointerAt(int(l.a), int(l.b)); break;
        case ScriptLine::Buttons: mouse().setButtons(uint8_t(l.a)); break;
        case ScriptLine::Joy:
            gamePort().axes[0] = uint16_t(l.a);
            gamePort().axes[1] = uint16_t(l.b);
            break;
        case ScriptLine::JoyButtons: gamePort().buttons = uint8_t(l.a); break;
        case ScriptLine::Snap: m.snap(l.path); break;
        case ScriptLine::Memory: m.logMemory(l.path); break;
        }
        // Reached only through `break`: a line that is not finished leaves by `return` or
        // `continue` and stays current.
        fetch();
    }
}

void InputScript::poll(Machine& m) {
    run(m);
    if (!drained_ && exhausted() && keyboard().empty()) {
        // The grace follows the end of the last wait, not the moment it was read.
        drained_ = true;
        // With "wait 40", "key Esc", "wait 200", the last line is read at about tick 40 but
        // notBefore_ is 240, so the grace counts from 240.
        drainedAt_ = std::max(m.now(), notBefore_);
    }
}

// kNever means that no moment is due: the script is held up by an unread key, and only the
// program's reading can move it on. Once the script is drained, the end of the grace is the next
// moment, even if it has passed.
uint64_t InputScript::nextDue(uint64_t now) const {
    if (pending_) {
        if (now < notBefore_) return notBefore_;
        const bool typing = current_.kind == ScriptLine::Key || current_.kind == ScriptLine::Text;
        return typing && !keyboard().empty() ? kNever : now;
    }
    if (!drained_) return keyboard().empty() ? now : kNever;
    return drainedAt_ + kScriptGraceClocks;
}

void InputScript::inputPolled(Machine& m) {
    // The empty keyboard is asked for again, because a key may have come in since the script was
    // drained, and the program should still get it.
    if (drained_ && keyboard().empty() && m.now() >= drainedAt_ + kScriptGraceClocks) {
        // Flushed first, so that the program's own output comes before this message when both
        // streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "pc: input script ended\n");
        m.powerOff(internal::kInputEndedCode);
    }
}

}  // namespace pc
