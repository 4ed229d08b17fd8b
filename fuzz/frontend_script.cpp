#include "fuzz/frontend_script.h"

#include "fuzz/fuzz_support.h"

namespace fuzz {
namespace {

// Time the front end gets for its start and a quit, and for what a line sets off (a
// screen drawn and faded in), beyond the script's own waits. The intro is cut short by
// the first key.
constexpr uint32_t kBaseTicks = 300;
constexpr uint32_t kTicksPerLine = 20;
// The longest single wait (0.4 s: keys are typed at the program's pace anyway); longer
// ones are several lines.
constexpr uint32_t kLongestWait = 7;

}  // namespace

const std::vector<std::string>& frontendKeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"Enter",     "Esc",  "Up",  "Down", "Left", "Right",  "Space", "Tab",
                                      "Backspace", "Home", "End", "PgUp", "PgDn", "Insert", "Delete"};
        for (int i = 1; i <= 10; ++i) n.push_back("F" + std::to_string(i));
        for (const char* s : {"Ctrl+Left", "Ctrl+Right", "Alt+F5", "Ctrl+F10", "a", "n", "y", "1", "2", "9"})
            n.push_back(s);
        return n;
    }();
    return names;
}

FrontendRun decodeFrontendRun(const uint8_t* data, size_t size) {
    Input in(data, size);
    FrontendRun run;
    uint8_t mode = in.byte() % 3;
    run.setup = mode == 1;
    if (mode == 2)
        for (int i = 0; i < 4; ++i) run.damage.emplace_back(in.byte(), in.byte());
    const auto& keys = frontendKeyNames();
    uint32_t waited = 0, lines = 0;
    auto line = [&](const std::string& text) {
        run.script += text + "\n";
        ++lines;
    };
    // The intro ends at the first key: the runs start in the main menu.
    if (!run.setup) line("key Esc");
    while (!in.empty()) {
        uint8_t op = in.byte();
        switch (op % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: line("key " + keys[in.byte() % keys.size()]); break;
        case 8:
        case 9: {
            uint32_t n = in.byte() % (kLongestWait + 1);
            waited += n;
            line("wait " + std::to_string(n));
            break;
        }
        case 10: {
            uint32_t x = in.byte() * 640u / 256, y = in.byte() * 200u / 256;
            line("mouse " + std::to_string(x) + " " + std::to_string(y));
            break;
        }
        case 11: line("buttons " + std::to_string(in.byte() & 7)); break;
        case 12: {
            uint32_t x = in.byte() * 4u, y = in.byte() * 4u;
            line("joy " + std::to_string(x) + " " + std::to_string(y));
            break;
        }
        case 13: line("joybuttons " + std::to_string(in.byte() & 15)); break;
        case 14: {
            char c = char(32 + in.byte() % 95);
            line(std::string("text ") + c);
            break;
        }
        case 15: {
            static const char* const kModifiers[] = {"LShift", "RShift", "Ctrl", "Alt"};
            uint8_t b = in.byte();
            line(std::string(b & 4 ? "release " : "hold ") + kModifiers[b % 4]);
            break;
        }
        }
    }
    run.boundTicks = kBaseTicks + waited + kTicksPerLine * lines;
    return run;
}

}  // namespace fuzz
