// A machine for unit tests, on the virtual clock, with drive C in a fresh folder.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>

#include "platform/assemble.h"
#include "platform/host/script.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::testing {

inline std::string makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanda-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// A host file with these bytes (its folders made as needed), and a host file's bytes.
inline void writeHost(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string readHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TestMachine {
public:
    explicit TestMachine(MachineConfig config = {}) {
        folder_ = makeTempFolder();
        config.driveC = folder_;
        config.clock = ClockMode::Virtual;
        config.display = DisplayMode::Headless;
        config.audio = false;
        machine_ = std::make_unique<Machine>(config);
        internal::assembleMachine(*machine_);
    }
    ~TestMachine() {
        machine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    Machine& machine() { return *machine_; }
    const std::string& folder() const { return folder_; }
    std::string host(const std::string& relative) const { return folder_ + "/" + relative; }

    // Hands a parsed input script to the machine.
    bool script(const std::string& text, std::string& error) {
        auto s = std::make_unique<InputScript>();
        if (!s->parse(text, error)) return false;
        machine_->impl().script = std::move(s);
        machine_->impl().scripted = true;
        return true;
    }

private:
    std::string folder_;
    std::unique_ptr<Machine> machine_;
};

// Runs `body` where file permissions count: as is, or where the test runs as root, as
// the user nobody in a child process that may enter `folder` (its failures fail the
// test). False when no child could be made.
template <typename Failed>
bool asUnprivileged(const std::string& folder, const std::function<void()>& body, Failed failed) {
    if (::geteuid() != 0) {
        body();
        return true;
    }
    ::chmod(folder.c_str(), 0755);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        body();
        ::_exit(failed() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pc::testing
