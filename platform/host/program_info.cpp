#include "platform/host/program_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/machine/config.h"

#ifndef KORVANDA_VERSION
#define KORVANDA_VERSION "0"
#endif

namespace pc {

std::string_view programVersion() { return KORVANDA_VERSION; }

namespace {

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
        for (size_t at = 0; !wanted && at < names.size();) {
            size_t end = std::min(names.find(' ', at), names.size());
            wanted = names.substr(at, end - at) == v.name;
            at = end + 1;
        }
        if (!wanted) continue;
        std::string head = "  " + std::string(v.name);
        out += head;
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
    if (std::strcmp(argv[1], "--help") == 0) {
        std::string text(info.help);
        if (!info.variables.empty()) {
            size_t at = text.find("\nExit codes:");
            at = at == std::string::npos ? text.size() : at + 1;
            text.insert(at, describeMachineVariables(info.variables) + "\n");
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%.*s (KORVANDA) %.*s\n", int(info.name.size()), info.name.data(),
                    int(programVersion().size()), programVersion().data());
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
    for (const fs::path& candidate : {bin.parent_path() / "share" / "korvanda" / "demo", bin.parent_path() / "demo"})
        if (fs::is_directory(candidate / "GRAFIKA", ec)) return fs::weakly_canonical(candidate, ec).string();
    return {};
}

}  // namespace pc
