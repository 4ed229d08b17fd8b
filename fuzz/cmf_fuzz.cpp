// CMF music: the format readers, and the FM driver's sequencer playing the file through
// the front end's music module for 1.6 seconds of virtual time.
#include "formats/cmf.h"
#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "base/clock.h"
#include "base/settings.h"
#include "sound/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto file = in.all();
    if (auto header = formats::decodeCmfHeader(file)) {
        (void)formats::decodeCmfInstruments(file, *header);
        (void)formats::decodeCmfEvents(file, *header);
    }
    fuzz::writeFile("fuzz.cmf", file);
    fuzz::runOnMachine([] {
        settings = Settings{};
        settings.musicEnabled = true;
        detectMusicCard();
        startMusic();
        playMusicFile("fuzz.cmf");
        for (int i = 0; i < 30 && !musicEnded(); ++i) waitTicks(1);  // 1.6 s of the song
        stopMusic();
    });
    return 0;
}
