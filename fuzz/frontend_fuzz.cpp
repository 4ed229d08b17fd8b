// The whole front end on the demo content, driven by the fuzzer's bytes decoded as an
// input script (keys, typed characters, modifiers, mouse, stick, waits): in the menus,
// in the setup program (/s), or with a damaged korvanda.cfg. A run still going at the
// bound of virtual time is a hang and stops the fuzzer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/startup.h"
#include "fuzz/frontend_script.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Demo {
    std::vector<uint8_t> settingsFile;
    Demo() {
        fuzz::runOnMachine(
            [&] {
                startModules();  // writes the default korvanda.cfg
                settingsFile = fuzz::readFile("korvanda.cfg");
            },
            200);
        restore();
        fuzz::keepDrive();
    }
    // The settings file as before the first run (screenshots are gone with the run).
    void restore() const { fuzz::writeFile("korvanda.cfg", settingsFile); }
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
