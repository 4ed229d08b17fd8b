// What a program says about itself before the machine starts (--help, --version), and
// where the host keeps the demo content beside the installed or built programs.
#pragma once

#include <string>
#include <string_view>

namespace pc {

struct ProgramInfo {
    std::string_view name;
    std::string_view variables;  // the PC_* variables the program heeds, by name, or "all"
    // The text of --help, ended by a line feed; the machine variables are told before
    // its line "Exit codes:".
    std::string_view help;
};

// The machine variables of --help: each one's name, what it sets, its values and default.
std::string describeMachineVariables(std::string_view names);

// `--help` or `--version` as the only argument: prints the answer on standard output
// and returns true; the program then ends with exit code 0 and does nothing else.
bool answerInfoRequest(int argc, char** argv, const ProgramInfo& info);

// The version of this build, e.g. "1.0.0".
std::string_view programVersion();

// The host folder of the demo content next to the running program (share/korvanda/demo
// of an install, demo/ of a build tree); empty when there is none.
std::string demoContentFolder();

}  // namespace pc
