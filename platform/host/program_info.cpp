/*
 * Answers --help and --version on standard output, and finds the demo folder from the place of the
 * running executable, whatever the working directory.
 */
#include "platform/host/program_info.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#ifndef KORVANDA_VERSION
#define KORVANDA_VERSION "0"
#endif

namespace pc {

std::string_view programVersion() { return KORVANDA_VERSION; }

bool answerInfoRequest(int argc, char** argv, const ProgramInfo& info) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fwrite(info.help.data(), 1, info.help.size(), stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        // A string_view need not end in a null, so each length goes along as the int that %.*s
        // expects.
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
    // For /opt/k/bin/x these are /opt/k/share/korvanda/demo, then /opt/k/demo; the first with a
    // GRAFIKA folder wins.
    for (const fs::path& candidate : {bin.parent_path() / "share" / "korvanda" / "demo", bin.parent_path() / "demo"})
        if (fs::is_directory(candidate / "GRAFIKA", ec)) return fs::weakly_canonical(candidate, ec).string();
    return {};
}

}  // namespace pc
