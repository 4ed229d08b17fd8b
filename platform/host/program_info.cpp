/*
 * Answers a command line that asks only for help or the version, and finds the demo content that
 * lies near the executable. The help is the program's own text with the name it was started by,
 * and the machine variables it asks for are put in from the shared table, wrapped to a fixed
 * width. A caller learns from the result whether the request was answered or the program should go
 * on.
 */
#include "platform/host/program_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/machine/config.h"

#ifndef KORVANDA_VERSION
#define KORVANDA_VERSION "0"
#endif

namespace pc {

std::string_view programVersion() { return KORVANDA_VERSION; }

namespace {

// The help with the program's name as it was started (the installed front end is
// `korvanda`) in place of its own.
std::string helpAsStarted(const ProgramInfo& info, const std::string& started) {
    std::string help(info.help);
    if (started.empty() || started == info.name) return help;
    // The cast is needed because isalnum is undefined for negative char values.
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = help.find(info.name); at != std::string::npos; at = help.find(info.name, at)) {
        size_t end = at + info.name.size();
        // Only whole words are replaced: a name that is part of a longer word or identifier is
        // stepped over.
        if ((at > 0 && wordChar(help[at - 1])) || (end < help.size() && wordChar(help[end]))) {
            at = end;
            continue;
        }
        help.replace(at, info.name.size(), started);
        // Goes on after the inserted name; searching it again would never end where the new name
        // contains the old one as a word.
        at += started.size();
    }
    return help;
}

constexpr size_t kIndent = 19;
constexpr size_t kWidth = 79;

// Words of `text` (Markdown backticks dropped) filled into lines from column kIndent.
void fillWords(std::string& out, std::string_view text, size_t column) {
    std::string plain;
    for (char ch : text)
        if (ch != '`') plain += ch;
    size_t at = 0;
    while (at < plain.size()) {
        size_t end = plain.find(' ', at);
        if (end == std::string::npos) end = plain.size();
        std::string_view word(plain.data() + at, end - at);
        // A column past the indent means the line already holds a word. At column 70 a word of 8
        // letters still fits (70 + 1 + 8 = 79) and one of 9 moves down; a word too long for any
        // line stands alone on its own.
        if (column > kIndent && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(kIndent, ' ');
            column = kIndent;
        } else if (column > kIndent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end + 1;
    }
    out += '\n';
}

}  // namespace

std::string describeMachineVariables(std::string_view names) {
    std::string out = names == "all" ? "Machine variables (the README tells more):\n"
                                     : "Machine variables (these; the others of the virtual PC are in the README):\n";
    for (const MachineVariable& v : machineVariables()) {
        bool wanted = names == "all";
        // Looks for the name as a whole entry of the space-separated list. The bound on `at` also
        // keeps substr from throwing once the last entry is passed.
        for (size_t at = 0; !wanted && at < names.size();) {
            size_t end = std::min(names.find(' ', at), names.size());
            wanted = names.substr(at, end - at) == v.name;
            at = end + 1;
        }
        if (!wanted) continue;
        std::string head = "  " + std::string(v.name);
        out += head;
        // At least one space must part the name from its meaning: 16 letters make a head of 18 and
        // still fit, 17 put the meaning on the next line.
        if (head.size() + 1 > kIndent) {
            out += '\n';
            out.append(kIndent, ' ');
        } else {
            out.append(kIndent - head.size(), ' ');
        }
        fillWords(out, v.meaning, kIndent);
        out.append(kIndent, ' ');
        fillWords(out, "values: " + std::string(v.form) + "; default: " + std::string(v.fallback), kIndent);
    }
    return out;
}

bool answerInfoRequest(int argc, char** argv, const ProgramInfo& info) {
    if (argc != 2) return false;
    std::string started = argv[0] ? std::filesystem::path(argv[0]).filename().string() : std::string();
    if (std::strcmp(argv[1], "--help") == 0) {
        std::string text = helpAsStarted(info, started);
        if (!info.variables.empty()) {
            size_t at = text.find("\nExit codes:");
            // The one added steps over the newline found, so the variables start on a line of
            // their own before the exit codes; without that heading they go at the end.
            at = at == std::string::npos ? text.size() : at + 1;
            text.insert(at, describeMachineVariables(info.variables) + "\n");
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::string name = started.empty() ? std::string(info.name) : started;
        // The precision is given because a string_view need not end in a null character.
        std::printf("%s (KORVANDA) %.*s\n", name.c_str(), int(programVersion().size()), programVersion().data());
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}

std::string demoContentFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path bin = exe.parent_path();
    // For a program in /usr/bin these are /usr/share/korvanda/demo and then /usr/demo; the first
    // that holds a GRAFIKA folder is taken, and an empty string means neither does.
    for (const fs::path& candidate : {bin.parent_path() / "share" / "korvanda" / "demo", bin.parent_path() / "demo"})
        if (fs::is_directory(candidate / "GRAFIKA", ec)) return fs::weakly_canonical(candidate, ec).string();
    return {};
}

}  // namespace pc
