/*
 * Turns a verb's raw arguments into checked options, a list of inputs and a matching list of
 * output paths, and gathers the exit code of the run. parseBatch runs parseArguments and then
 * expandInputs; planOutputs takes the expanded list, so outputs[i] belongs to inputs[i]. Functions
 * that return an optional have printed their own message by the time they give nullopt, except
 * value and answerHelp, where nullopt only means absent. Usage errors bypass Report, which is how
 * planFailure tells them from a folder that could not be made.
 */
#include "tools/assets/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "tools/assets/files.h"

namespace assets {

namespace fs = std::filesystem;

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

std::optional<int> answerHelp(std::span<const std::string> args, std::string_view help) {
    // Help is answered only when it stands alone; beside other arguments "--help" is left to
    // parseArguments, which treats it like any other option.
    if (args.size() != 1 || args[0] != "--help") return std::nullopt;
    std::fwrite(help.data(), 1, help.size(), stdout);
    return kExitDone;
}

int usageError(std::string_view verb, std::string_view message) {
    // A string_view need not end in a zero byte, so each is printed with an explicit length, and
    // the "*" precision requires an int.
    std::fprintf(stderr, "%.*s %.*s: %.*s\n(korvanda-assets %.*s --help tells more)\n", int(kProgramName.size()),
                 kProgramName.data(), int(verb.size()), verb.data(), int(message.size()), message.data(),
                 int(verb.size()), verb.data());
    return kExitUsage;
}

// Walks the arguments once, matching each option against `options` by its exact name. The first
// error ends the parse, so at most one usage line is printed.
std::optional<ParsedArguments> parseArguments(std::string_view verb, std::span<const std::string> args,
                                              std::span<const OptionSpec> options) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are shorter than two characters and count as operands,
        // as does everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Only names with two dashes split at "=": "--palette=p.ssp" gives "--palette" and
        // "p.ssp", while "-o=x" is looked up whole and is unknown unless the list has that very
        // name. The first "=" splits, so a value may contain more of them.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == name; });
        if (spec == options.end()) {
            usageError(verb, "unknown option " + name);
            return std::nullopt;
        }
        if (spec->value && !inlineValue) {
            if (i + 1 >= args.size()) {
                usageError(verb, name + " needs a value");
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, so "--transparent -1" yields the
            // value "-1" and "-o --" yields "--". Advancing i keeps the value from being parsed
            // again as an argument.
            value = args[++i];
        } else if (!spec->value && inlineValue) {
            usageError(verb, name + " takes no value");
            return std::nullopt;
        }
        // emplace would silently keep the first value, so a repeat has to be caught before it.
        if (parsed.has(name)) {
            usageError(verb, name + " is given twice");
            return std::nullopt;
        }
        parsed.options.emplace(name, value);
    }
    return parsed;
}

// The fallback is returned without a range check, so a caller can pass a value outside [low, high]
// to recognise an absent option.
std::optional<int> numberOption(std::string_view verb, const ParsedArguments& parsed, std::string_view name, int low,
                                int high, int fallback) {
    std::optional<std::string> text = parsed.value(name);
    if (!text) return fallback;
    int n = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    // from_chars stops at the first character that is no digit, so `end` must reach the end of the
    // text: "7x" parses as 7 but is refused. Empty text and numbers too big for an int come back
    // through ec.
    if (ec != std::errc() || end != text->data() + text->size() || n < low || n > high) {
        usageError(verb, std::string(name) + " takes a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not \"" + *text + "\"");
        return std::nullopt;
    }
    return n;
}

void Report::refuse(const fs::path& name, std::string_view why) {
    std::fprintf(stderr, "%.*s: %s: %.*s\n", int(kProgramName.size()), kProgramName.data(), name.c_str(),
                 int(why.size()), why.data());
    // The maximum keeps a code of 3 from an earlier failed write from dropping to 1.
    code_ = std::max<int>(code_, kExitRefused);
}

void Report::writeFailed(const fs::path& name, std::string_view why) {
    std::fprintf(stderr, "%.*s: %s: %.*s\n", int(kProgramName.size()), kProgramName.data(), name.c_str(),
                 int(why.size()), why.data());
    code_ = kExitWriteFailed;
}

// Settles the output names before a verb writes its files. It looks at the file system only for
// the -o name; the inputs are handled as text and need not exist.
std::optional<OutputPlan> planOutputs(std::string_view verb, std::span<const std::string> inputs,
                                      const std::optional<std::string>& output, std::string_view extension,
                                      Report& report) {
    OutputPlan plan;
    std::error_code ec;
    bool intoFolder = false;
    if (output) {
        if (output->empty()) {
            usageError(verb, "-o needs a name");
            return std::nullopt;
        }
        // A folder named by the user may be a link to one; the files in it may not.
        const fs::file_status status = fs::status(*output, ec);
        // A trailing "/" asks for a folder even when one input is given and the folder does not
        // exist yet.
        intoFolder = inputs.size() > 1 || output->back() == '/' || fs::is_directory(status);
        if (intoFolder && fs::is_regular_file(status)) {
            usageError(verb, "-o " + *output + " names one file, but there are several inputs");
            return std::nullopt;
        }
        std::string why;
        if (intoFolder && !makeOutputFolder(*output, why)) {
            report.writeFailed(*output, why);
            return std::nullopt;
        }
    }
    for (const std::string& input : inputs) {
        fs::path named = fs::path(input).filename();
        named.replace_extension(extension);
        // Here the input keeps its own folder: "art/menu.obr" becomes "art/menu.png". The folder
        // case uses `named`, the bare file name, so "a/x.obr" and "b/x.obr" both map to "x.png"
        // there.
        if (!output) plan.outputs.push_back(fs::path(input).replace_extension(extension));
        else if (intoFolder) plan.outputs.push_back(fs::path(*output) / named);
        else plan.outputs.push_back(*output);
    }
    // Every pair is compared so that no output overwrites an earlier one of the same run. Paths
    // are compared by their spelling, not by the file they lead to. One input named twice collides
    // as well.
    for (size_t i = 0; i < plan.outputs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (plan.outputs[i] == plan.outputs[j]) {
                usageError(verb,
                           inputs[j] + " and " + inputs[i] + " would both be written as " + plan.outputs[i].string());
                return std::nullopt;
            }
    return plan;
}

std::vector<std::string> expandInputs(std::span<const std::string> operands, std::string_view extension) {
    std::vector<std::string> inputs;
    // Both sides are lowered, so ".OBR" files match ".obr"; the extension is passed with its dot,
    // as path::extension returns it.
    const std::string wanted = lowerCase(extension);
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (!fs::is_directory(operand, ec)) {
            // A name that does not exist also lands here and stays in the list, so the verb can
            // refuse it by name when it tries to read it.
            inputs.push_back(operand);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(operand, ec))
            if (entry.is_regular_file(ec) && lowerCase(entry.path().extension().string()) == wanted)
                found.push_back(entry.path().string());
        // Directory order is unspecified, so each folder's files are sorted on their own; the
        // operands themselves keep the order of the command line.
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

std::optional<Batch> parseBatch(std::string_view verb, std::span<const std::string> args,
                                std::span<const OptionSpec> options, std::string_view extension,
                                std::string_view missing) {
    std::optional<ParsedArguments> parsed = parseArguments(verb, args, options);
    if (!parsed) return std::nullopt;
    if (parsed->operands.empty()) {
        usageError(verb, missing);
        return std::nullopt;
    }
    // The operands must be expanded before `parsed` is moved into the batch on the next line.
    std::vector<std::string> inputs = expandInputs(parsed->operands, extension);
    return Batch{std::move(*parsed), std::move(inputs)};
}

}  // namespace assets
