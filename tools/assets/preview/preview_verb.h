// `korvanda-assets preview SCRIPT.ssv -o FILE`: the script played headless on the
// virtual clock in its own folder, recorded through PC_VIDEO.
#pragma once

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
// The machine variables of the run (the others of the user's environment are kept).
void setPreviewEnvironment(const PreviewRun& run);

extern const std::string_view kPreviewHelp;

}  // namespace preview
