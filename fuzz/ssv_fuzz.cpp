// SSV video scripts: the script reader, and the front end playing the script over the
// demo content (pictures, palettes, sounds and music it names), for a bounded time.
#include <string>

#include "formats/ssv.h"
#include "frontend/startup.h"
#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "video/video_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    formats::ScriptReader reader([&](std::string& line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        return true;
    });
    std::string directory;
    if (reader.readDirectory(directory))
        while (reader.next()) {
        }
    fuzz::writeFile("fuzz.ssv", in.all());
    fuzz::runOnMachine(
        [] {
            startModules();
            playVideoScript("fuzz.ssv", 0);
        },
        150);
    return 0;
}
