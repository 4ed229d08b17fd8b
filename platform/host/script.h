// The input script of PC_INPUT: one word a line, driving keyboard, mouse and stick.
// The file is checked whole before the machine starts and then read as a stream,
// one line at the time it is due.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/config.h"
#include "platform/machine/machine.h"

namespace pc {

struct ScriptLine {
    enum Kind { Wait, Key, Hold, Release, Mouse, Buttons, Joy, JoyButtons, Snap, Text, Memory } kind;
    int lineNumber = 0;
    uint32_t a = 0, b = 0;  // ticks, key word, shift bit, coordinates, button bits; text: its bytes a..b
    std::string path;       // snap, memory
};

class InputScript : public InputSource {
public:
    // Checks a script; on an error `error` names the line and the form it takes.
    bool parse(const std::string& text, std::string& error);
    // The same for a file, which must be a readable ordinary file.
    bool load(const std::string& hostPath, std::string& error);

    // Carries out every line whose time has come.
    void run(Machine& m);
    bool exhausted() const { return !pending_; }
    // Every line, a `text` line as one keystroke a character (a second reading).
    std::vector<ScriptLine> lines() const;
    // The files its snap and memory lines write, found by the check.
    const std::vector<ScriptWrite>& writes() const { return writes_; }

    // Runs the due lines and notes when the last one has been read; once that is a
    // while ago, an input request switches the machine off.
    void poll(Machine& m) override;
    void inputPolled(Machine& m) override;
    uint64_t nextDue(uint64_t now) const override;

private:
    bool check(std::istream& in, std::string& error);
    void rewind();
    // The next line that does something, read from the stream.
    void fetch();

    std::string text_;  // the script given to parse
    std::string path_;  // or the file given to load
    std::unique_ptr<std::istream> in_;
    int lineNumber_ = 0;
    bool pending_ = false;
    std::string line_;    // the line read last (a `text` line is typed from it)
    size_t longest_ = 0;  // bytes of the longest line
    std::vector<ScriptWrite> writes_;
    ScriptLine current_{ScriptLine::Wait};
    std::string typing_;  // a text line's piece being typed, code page 852
    size_t typed_ = 0;
    uint64_t notBefore_ = 0;
    bool drained_ = false;
    uint64_t drainedAt_ = 0;
};

}  // namespace pc
