// `korvanda-assets preview SCRIPT.ssv -o FILE`: the script played headless on the
// virtual clock in its own folder, recorded through PC_VIDEO.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace preview {

struct PreviewRun {
    std::string folder;  // drive C:
    std::string script;  // its name there
    std::string output;  // .mkv or .webm
};

// The run the arguments ask for; nullopt with the exit code when they say no run.
std::optional<PreviewRun> previewRun(std::span<const std::string> args, int& exitCode);
// An input script that only waits, so that nothing but the player ends the run, in a
// new temporary file: its path, to be removed after the run; empty when none was made.
std::string makeWaitingInput();
// The machine variables of the run, in place of the user's of the same names (the
// others of the environment still apply).
std::map<std::string, std::string> previewVariables(const PreviewRun& run, const std::string& input);

// The player's start-up writes korvanda.cfg when it is missing or damaged: the
// script's folder is put back as it was after the run.
class SettingsKept {
public:
    explicit SettingsKept(const std::string& folder);
    ~SettingsKept();

private:
    std::string folder_;
    std::map<std::string, std::string> before_;  // path -> bytes
};

extern const std::string_view kPreviewHelp;

}  // namespace preview
