// korvanda-assets: what every verb shares. A verb is one row of the table in main.cpp;
// its function gets the arguments after the verb's name and returns the exit code.
// Options are parsed against the verb's own list, outputs are named by -o (a file for
// one input, a folder for several), and every input that cannot be done is refused
// with one line "korvanda-assets: NAME: why" on standard error while the others go on.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

inline constexpr std::string_view kProgramName = "korvanda-assets";

// The exit codes of every verb.
enum ExitCode : int {
    kExitDone = 0,         // every input was done
    kExitRefused = 1,      // an input was refused or could not be read; the others were done
    kExitUsage = 2,        // the command line was not understood: nothing was done
    kExitWriteFailed = 3,  // an output could not be written (the old file, if any, is left whole)
};

using VerbFunction = int (*)(std::span<const std::string> args);

struct Verb {
    std::string_view name;
    std::string_view summary;  // one line for the list of verbs
    VerbFunction run;
    std::string_view help;  // the whole of `korvanda-assets VERB --help`, ended by a line feed
};

// One option a verb takes: "-o", "--palette"; `value` when a value follows it (as the
// next argument or after "=").
struct OptionSpec {
    std::string_view name;
    bool value = false;
};

struct ParsedArguments {
    std::map<std::string, std::string, std::less<>> options;  // flags map to ""
    std::vector<std::string> operands;                        // in order; "--" ends the options

    bool has(std::string_view name) const { return options.find(name) != options.end(); }
    std::optional<std::string> value(std::string_view name) const;
};

// The verb's arguments against its options; nullopt after a usage line (an unknown
// option, a value missing) has been printed.
std::optional<ParsedArguments> parseArguments(std::string_view verb, std::span<const std::string> args,
                                              std::span<const OptionSpec> options);

// A number option within [low, high]; nullopt after a usage line. Absent: `fallback`.
std::optional<int> numberOption(std::string_view verb, const ParsedArguments& parsed, std::string_view name, int low,
                                int high, int fallback);

// `--help` as the only argument: prints `help` and gives kExitDone; otherwise nullopt.
std::optional<int> answerHelp(std::span<const std::string> args, std::string_view help);

// Usage error of a verb: "korvanda-assets VERB: message" and the pointer to --help.
int usageError(std::string_view verb, std::string_view message);

// The refusal lines and the exit code of one run.
class Report {
public:
    // "korvanda-assets: NAME: why"; the run ends with kExitRefused at least.
    void refuse(const std::filesystem::path& name, std::string_view why);
    // "korvanda-assets: NAME: why" for an output; the run ends with kExitWriteFailed.
    void writeFailed(const std::filesystem::path& name, std::string_view why);
    int exitCode() const { return code_; }
    bool clean() const { return code_ == kExitDone; }

private:
    int code_ = kExitDone;
};

// Where the outputs of `inputs` go: with -o, that file for one input unless it is an
// existing folder or ends in "/", else that folder (made when missing); without it,
// beside each input. Each output is the input's name with `extension` (".png") in
// place of its own. nullopt after a usage line (-o a file for several inputs; the
// run's code is then kExitUsage) or when the folder cannot be made (told to `report`).
struct OutputPlan {
    std::vector<std::filesystem::path> outputs;  // one per input, in order
};
std::optional<OutputPlan> planOutputs(std::string_view verb, std::span<const std::string> inputs,
                                      const std::optional<std::string>& output, std::string_view extension,
                                      Report& report);
// The exit code of a run whose plan failed.
inline int planFailure(const Report& report) { return report.clean() ? int(kExitUsage) : report.exitCode(); }

// A verb that takes many inputs: its arguments, and the inputs its operands name (as
// expandInputs gives them); nullopt after a usage line (also when none is named, with
// `missing` as the message).
struct Batch {
    ParsedArguments parsed;
    std::vector<std::string> inputs;
};
std::optional<Batch> parseBatch(std::string_view verb, std::span<const std::string> args,
                                std::span<const OptionSpec> options, std::string_view extension,
                                std::string_view missing);

// The inputs named: files as they are, and a folder as its files ending in `extension`
// (any letter case), in name order.
std::vector<std::string> expandInputs(std::span<const std::string> operands, std::string_view extension);

}  // namespace assets
