// PCX pictures: the decoder and pcx2obr converting the file (its palette to the DAC,
// the OBR written to drive C).
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/machine/memory.h"
#include "tools/pcx2obr/pcx2obr.h"
#include "tools/pcx2obr/pcx_decode.h"
#include "tools/pcx2obr/test_pcx_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto file = in.all();
    if (file.size() < pcx2obr::kPcxHeaderSize) return 0;
    auto header = pcx2obr::decodePcxHeader(file.first<pcx2obr::kPcxHeaderSize>());
    auto body = file.subspan(pcx2obr::kPcxHeaderSize);
    // A stated size that the data cannot fill (a run gives at most 63 pixels for two
    // bytes) is the known huge-output fault of pcx2obr: left to its own test.
    uint64_t pixels = uint64_t(std::max<uint32_t>(header.width(), header.bytesPerLine)) * header.height();
    if (pixels > (uint64_t(body.size()) / 2 + 1) * 63) return 0;
    (void)pcx2obr::pcxPalette(file);
    // The decoder's fast paths give what the plain rule gives.
    const std::vector<uint8_t> expected = pcx2obr::decodeByteByByte(header, body);
    if (pcx2obr::decodePcxPixels(header, body) != expected) __builtin_trap();
    // Into storage that held the last input's pixels, as pcx2obr keeps it, on every
    // path this processor runs.
    static std::vector<uint8_t> used;
    for (pcx2obr::PcxDecodePath path : pcx2obr::pcxDecodePaths()) {
        used.resize(expected.size(), 0xAA);
        pcx2obr::decodePcxPixels(header, body, used.data(), path);
        if (used != expected) __builtin_trap();
        used.assign(used.size(), uint8_t(used.size()));
    }
    fuzz::writeFile("FUZZ.PCX", file);
    fuzz::runOnMachine([] {
        pc::HeapBlock dac = pc::heapAllocate(768);
        pcx2obr::convertPicture("FUZZ.PCX", dac);
    });
    return 0;
}
