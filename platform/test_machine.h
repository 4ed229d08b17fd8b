// A machine for unit tests, on the virtual clock, with drive C in a fresh folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/internal.h"
#include "platform/machine_impl.h"

namespace pc::testing {

inline std::string makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanda-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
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
        InputScript s;
        if (!s.parse(text, error)) return false;
        machine_->impl().script = std::move(s);
        machine_->impl().scripted = true;
        return true;
    }

private:
    std::string folder_;
    std::unique_ptr<Machine> machine_;
};

}  // namespace pc::testing
