// Palette files: the converter's readers and pal2ssp converting the file.
#include "fuzz/fuzz_support.h"
#include "tools/pal2ssp/pal2ssp.h"
#include "tools/pal2ssp/pal_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    (void)pal2ssp::readPalette(in.all());
    fuzz::writeFile("FUZZ.PAL", in.all());
    fuzz::runOnMachine([] { pal2ssp::convertPalette("FUZZ.PAL"); });
    return 0;
}
