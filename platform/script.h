// The input script of PC_INPUT: one word a line, driving keyboard, mouse and stick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Machine;

struct ScriptLine {
    enum Kind { Wait, Key, Hold, Release, Mouse, Buttons, Joy, JoyButtons, Snap } kind;
    int lineNumber = 0;
    uint32_t a = 0, b = 0;  // ticks, key word, shift bit, coordinates, button bits
    std::string path;       // snap
};

class InputScript {
public:
    // Parses a script; on an error `error` names the line and the form it takes.
    bool parse(const std::string& text, std::string& error);
    bool load(const std::string& hostPath, std::string& error);

    // Carries out every line whose time has come.
    void run(Machine& m);
    bool exhausted() const { return next_ >= lines_.size(); }
    const std::vector<ScriptLine>& lines() const { return lines_; }

private:
    std::vector<ScriptLine> lines_;
    size_t next_ = 0;
    uint64_t notBefore_ = 0;
};

}  // namespace pc
