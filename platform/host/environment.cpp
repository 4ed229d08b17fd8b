/*
 * Builds a machine configuration from named variables, taking each from the caller's map when it
 * has an entry there and from the process environment otherwise. The lookup goes to
 * configFromVariables together with one shared object without state, which answers questions about
 * the terminal, the display and the file system.
 */
#include "platform/host/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace pc::internal {
namespace {

// The name is copied because getenv needs a terminating zero, which a string_view does not
// promise.
const char* variable(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return (v && *v) ? v : nullptr;
}

class ProcessHost final : public HostFacts {
public:
    bool stdoutIsTerminal() const override { return isatty(STDOUT_FILENO); }
    bool hasDisplay() const override { return variable("DISPLAY") || variable("WAYLAND_DISPLAY"); }
    std::string currentFolder() const override { return std::filesystem::current_path().string(); }
    bool isFolder(const std::string& path) const override {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    }
    bool sameFile(const std::string& a, const std::string& b) const override {
        struct stat sa = {}, sb = {};
        bool hasA = stat(a.c_str(), &sa) == 0, hasB = stat(b.c_str(), &sb) == 0;
        // Device and inode decide for paths that exist, so two links to one file count as the
        // same.
        if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        if (hasA != hasB) return false;
        std::error_code ec;
        // Neither path could be read by stat, so the normalized absolute names are compared
        // instead.
        return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec) ==
               std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    }
};

}  // namespace

const HostFacts& hostFacts() {
    static const ProcessHost host;
    return host;
}

std::optional<MachineConfig> configFromEnvironment(std::string& error,
                                                   const std::map<std::string, std::string>& given) {
    auto lookup = [&](std::string_view name) -> const char* {
        auto it = given.find(std::string(name));
        // An entry in the map hides the environment even when it is empty; there is no falling
        // back.
        if (it == given.end()) return variable(name);
        return it->second.empty() ? nullptr : it->second.c_str();
    };
    return configFromVariables(lookup, hostFacts(), error);
}

}  // namespace pc::internal
