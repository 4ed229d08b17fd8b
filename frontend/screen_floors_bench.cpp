// The least work each whole screen needs, to be read beside MainMenuScreen and
// HelpScreen: the screen's files read once each with one call, the background copied
// into the frame once, and the frame copied to the screen once; the help also looks up
// one blend table entry per pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFrameBytes = 640 * 400;
constexpr size_t kObrHeader = 4;

// A file of the demo folder, read whole into its buffer by one unbuffered read.
class DemoFile {
public:
    explicit DemoFile(const std::string& name) {
        const char* demo = std::getenv("KORVANDA_DEMO");
        path_ = (fs::path(demo ? demo : KORVANDA_DEMO_DIR) / name).string();
        std::error_code ec;
        bytes_.resize(size_t(fs::file_size(path_, ec)));
        if (ec) bytes_.clear();
    }
    bool read() {
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f) return false;
        std::setvbuf(f, nullptr, _IONBF, 0);
        bool whole = std::fread(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
        std::fclose(f);
        return whole;
    }
    bool found() const { return !bytes_.empty(); }
    const uint8_t* pixels() const { return bytes_.data() + kObrHeader; }

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
};

bool readAll(std::vector<DemoFile>& files) {
    bool all = true;
    for (DemoFile& f : files) all = f.read() && all;
    return all;
}

void MainMenuFloor(benchmark::State& state) {
    std::vector<DemoFile> files;
    for (const char* name :
         {"korvmenu.obr", "lista.obr", "logo.obr", "start.obr", "auta.obr", "trasy.obr", "volby.obr", "konec.obr"})
        files.emplace_back(std::string("GRAFIKA/") + name);
    for (const DemoFile& f : files)
        if (!f.found()) return state.SkipWithError("no demo pictures");
    std::vector<uint8_t> frame(kFrameBytes), screen(kFrameBytes);
    for (auto _ : state) {
        if (!readAll(files)) return state.SkipWithError("a read failed");
        std::memcpy(frame.data(), files[0].pixels(), kFrameBytes);
        std::memcpy(screen.data(), frame.data(), kFrameBytes);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MainMenuFloor)->Unit(benchmark::kMicrosecond);

void HelpScreenFloor(benchmark::State& state) {
    std::vector<DemoFile> files;
    files.emplace_back("GRAFIKA/helpback.obr");
    files.emplace_back("texty.def");
    for (const DemoFile& f : files)
        if (!f.found()) return state.SkipWithError("no demo help");
    // The blend as a table of (picture, frame) colour pairs.
    std::vector<uint8_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 2654435761u >> 24);
    std::vector<uint8_t> frame(kFrameBytes, 3), screen(kFrameBytes);
    for (auto _ : state) {
        if (!readAll(files)) return state.SkipWithError("a read failed");
        const uint8_t* help = files[0].pixels();
        for (size_t i = 0; i < kFrameBytes; ++i) frame[i] = table[size_t(help[i]) << 8 | frame[i]];
        std::memcpy(screen.data(), frame.data(), kFrameBytes);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HelpScreenFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
