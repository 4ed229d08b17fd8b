/*
 * Turns the preview command line into a run: the script's folder as drive C:, the script's name
 * there and the video's full path. previewVariables passes these to the virtual PC as variables,
 * together with the input file that makeWaitingInput writes. A SettingsKept object has to live
 * around the run: it reads the folder's settings files when it is made and puts them back when it
 * is destroyed.
 */
#include "tools/assets/preview/preview_verb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "tools/assets/command_line.h"
#include "tools/assets/files.h"

namespace preview {

const std::string_view kPreviewHelp = R"(Usage: korvanda-assets preview SCRIPT.ssv -o FILE.mkv|FILE.webm

Plays a video script as the front end's intro plays it (the same player, screen
mode, palette, sounds and music, on the virtual PC and its virtual clock, without
the menus) and records it as a video: FILE.mkv is lossless (FFV1 and FLAC, the
screen's exact pixels), FILE.webm small (VP9 and Opus, for a browser or a player).
The script runs in its own folder, which is drive C: there: its pictures, palettes,
sounds, the CMF music of its own name and the folder's korvanda.cfg are used as
the front end would use them. The recording is the same on every run.

  -o FILE   the video to write (.mkv or .webm); an existing one is replaced

Machine variables: the PC_* of the environment apply (PC_SB, PC_VESA and the
like), but the run is always headless, silent and on the virtual clock.

Exit codes:
  0    the script played and the video was written
  1    the script could not be read, or the video not made
  2    the command line was not understood
)";

std::optional<PreviewRun> previewRun(std::span<const std::string> args, int& exitCode) {
    static constexpr assets::OptionSpec kOptions[] = {{"-o", true}};
    auto parsed = assets::parseArguments("preview", args, kOptions);
    if (!parsed) return exitCode = assets::kExitUsage, std::nullopt;
    // The comma expression sets the exit code and then yields nullopt, so a refusal is a single
    // return.
    auto usage = [&](const char* why) { return exitCode = assets::usageError("preview", why), std::nullopt; };
    if (parsed->operands.size() != 1)
        return usage(parsed->operands.empty() ? "no script named" : "one script at a time");
    std::string script = parsed->operands[0];
    std::string output = parsed->value("-o").value_or("");
    if (output.empty()) return usage("no video named (-o FILE.mkv or FILE.webm)");
    // Lowered for the test alone: FILE.MKV passes, and the output keeps the spelling it was given.
    const std::string ext = assets::lowerCase(std::filesystem::path(output).extension().string());
    if (ext != ".mkv" && ext != ".webm") return usage("the video is a .mkv or .webm file");
    std::error_code ec;
    // With the error_code a path that cannot be looked up counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(script, ec)) {
        std::fprintf(stderr, "korvanda-assets preview: %s: it cannot be read\n", script.c_str());
        return exitCode = 1, std::nullopt;
    }
    // Made absolute before it is split, as a bare name such as intro.ssv has an empty parent path
    // and would leave no folder for drive C:.
    std::filesystem::path path = std::filesystem::absolute(script, ec);
    PreviewRun run;
    run.folder = path.parent_path().string();
    run.script = path.filename().string();
    run.output = std::filesystem::absolute(output, ec).string();
    return run;
}

std::string makeWaitingInput() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::random_device random;
    // The longest wait (two months of clock ticks), and a line after it that changes
    // nothing, as the script counts as ended at its last line.
    static constexpr char kWait[] = "wait 100000000\nbuttons 0\n";
    // A name already taken makes fopen fail, and another random one is tried, 16 times at most. A
    // short write is not tried again: the file is removed and the empty path returned.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "korvanda-preview-%08x.pcinput", random());
        std::string path = (folder / name).string();
        // "x": made here or not at all, never another's file or a link.
        std::FILE* f = std::fopen(path.c_str(), "wx");
        if (!f) continue;
        // sizeof counts the literal's closing zero, which must not get into the file, hence the
        // minus 1.
        bool written = std::fwrite(kWait, 1, sizeof kWait - 1, f) == sizeof kWait - 1;
        // fclose stands first in the condition so that the file is closed even after a short
        // write. Its result counts too, as buffered bytes may fail only when they are flushed.
        written = std::fclose(f) == 0 && written;
        if (written) return path;
        std::filesystem::remove(path, ec);
        return {};
    }
    return {};
}

std::map<std::string, std::string> previewVariables(const PreviewRun& run, const std::string& input) {
    return {{"PC_DISPLAY", "headless"}, {"PC_AUDIO", "0"},        {"PC_TEXT", "none"}, {"PC_CLOCK", "virtual"},
            {"PC_DRIVE_C", run.folder}, {"PC_VIDEO", run.output}, {"PC_INPUT", input}};
}

namespace {

// The settings files of a folder, in any letter case, with their bytes.
std::map<std::string, std::string> settingsFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        // Where the file system tells case apart, KORVANDA.CFG and korvanda.cfg are two entries,
        // each under its own path.
        if (assets::lowerCase(e.path().filename().string()) != "korvanda.cfg" || !e.is_regular_file(ec)) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

SettingsKept::SettingsKept(const std::string& folder) : folder_(folder), before_(settingsFiles(folder)) {}

SettingsKept::~SettingsKept() {
    std::error_code ec;
    std::map<std::string, std::string> now = settingsFiles(folder_);
    // A settings file that was not there when the object was made came from the run, so it goes.
    for (const auto& [path, bytes] : now)
        if (!before_.count(path)) std::filesystem::remove(path, ec);
    for (const auto& [path, bytes] : before_) {
        auto is = now.find(path);
        // Written only when the file is gone or its bytes differ, so an unchanged one is not
        // touched.
        if (is == now.end() || is->second != bytes) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}

}  // namespace preview
