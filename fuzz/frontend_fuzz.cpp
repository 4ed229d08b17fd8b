// The whole front end on the demo content, driven by the fuzzer's bytes decoded as an
// input script (keys, typed characters, modifiers, mouse, stick, waits): in the menus,
// in the setup program (/s), or with a damaged korvanda.cfg. A run still going at the
// bound of virtual time is a hang and stops the fuzzer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/startup.h"
#include "fuzz/frontend_script.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

struct Demo {
    std::vector<uint8_t> settingsFile;
    std::vector<std::string> files;  // what the drive held before the first run
    Demo() {
        fuzz::runOnMachine([] { startModules(); }, 200);  // writes the default korvanda.cfg
        settingsFile = fuzz::readFile("korvanda.cfg");
        for (const auto& e : fs::recursive_directory_iterator(fuzz::driveC())) files.push_back(e.path().string());
    }
    // Back to the drive before the first run: the settings file, no screenshots.
    void restore() const {
        std::vector<fs::path> extra;
        for (const auto& e : fs::recursive_directory_iterator(fuzz::driveC()))
            if (std::find(files.begin(), files.end(), e.path().string()) == files.end()) extra.push_back(e.path());
        std::error_code ec;
        for (const auto& p : extra) fs::remove_all(p, ec);
        fuzz::writeFile("korvanda.cfg", settingsFile);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Demo demo;
    demo.restore();
    fuzz::FrontendRun run = fuzz::decodeFrontendRun(data, size);
    if (!run.damage.empty()) {
        std::vector<uint8_t> cfg = demo.settingsFile;
        for (auto [offset, value] : run.damage)
            if (!cfg.empty()) cfg[offset % cfg.size()] = value;
        fuzz::writeFile("korvanda.cfg", cfg);
    }
    std::vector<std::string> args;
    if (run.setup) args.push_back("/s");
    int code = fuzz::runOnMachine([] { runFrontend(); }, run.boundTicks, args, run.script);
    if (code == fuzz::kTimeBound) {
        std::fprintf(stderr, "frontend_fuzz: still running after %u ticks of virtual time; the script:\n%s",
                     run.boundTicks, run.script.c_str());
        std::abort();
    }
    return 0;
}
