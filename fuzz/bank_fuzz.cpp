// Instrument banks (IBK, SBI, GENMIDI) and the WAD directory the GENMIDI lump comes from.
#include "fuzz/fuzz_support.h"
#include "tools/assets/midi/opl_bank.h"
#include "tools/assets/midi/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::string error;
    (void)midi::readBank(bytes, error);
    if (auto lump = midi::findWadLump(bytes, "GENMIDI")) (void)midi::readBank(*lump, error);
    return 0;
}
