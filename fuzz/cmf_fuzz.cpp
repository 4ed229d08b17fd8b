// CMF music: the format readers, and the FM driver's sequencer playing the file through
// the front end's music module for 1.6 seconds of virtual time.
#include "formats/cmf.h"
#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "setup/settings.h"
#include "sound/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto file = in.all();
    bool whole = false;
    if (auto header = formats::decodeCmfHeader(file)) {
        bool instruments = formats::decodeCmfInstruments(file, *header).has_value();
        whole = formats::decodeCmfEvents(file, *header) && instruments;
    }
    // A "CTMF" file that ends before its header, instruments or events do makes the FM
    // driver read on behind the block: the known fault of the sequencer, whose
    // reproducers wait in pending/cmf. Until its mend is in, the fuzzer only decodes them.
    if (fuzz::kSkipPending && formats::hasCmfSignature(file) && !whole) return 0;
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
