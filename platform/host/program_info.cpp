#include "platform/host/program_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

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
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = help.find(info.name); at != std::string::npos; at = help.find(info.name, at)) {
        size_t end = at + info.name.size();
        if ((at > 0 && wordChar(help[at - 1])) || (end < help.size() && wordChar(help[end]))) {
            at = end;
            continue;
        }
        help.replace(at, info.name.size(), started);
        at += started.size();
    }
    return help;
}

}  // namespace

bool answerInfoRequest(int argc, char** argv, const ProgramInfo& info) {
    if (argc != 2) return false;
    std::string started = argv[0] ? std::filesystem::path(argv[0]).filename().string() : std::string();
    if (std::strcmp(argv[1], "--help") == 0) {
        std::string help = helpAsStarted(info, started);
        std::fwrite(help.data(), 1, help.size(), stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::string name = started.empty() ? std::string(info.name) : started;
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
    for (const fs::path& candidate : {bin.parent_path() / "share" / "korvanda" / "demo", bin.parent_path() / "demo"})
        if (fs::is_directory(candidate / "GRAFIKA", ec)) return fs::weakly_canonical(candidate, ec).string();
    return {};
}

}  // namespace pc
