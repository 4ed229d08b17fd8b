#include "tools/pcx2obr/pcx2obr.h"

#include <string>
#include <vector>

#include "formats/obr.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "tools/pcx2obr/pcx_decode.h"

namespace pcx2obr {

namespace {

constexpr uint32_t kOutputBlock = 65536;

// Loads all 256 colour registers at once (video BIOS 1012h) from the table in
// conventional memory.
void loadDac(const PcxPalette& palette, const pc::HeapBlock& table) {
    if (!table) return;
    auto dac = dacTable(palette);
    std::copy(dac.begin(), dac.end(), table.data);
    pc::Regs r;
    r.ax = 0x1012;
    r.bx = 0;
    r.cx = 256;
    r.es = table.address.segment;
    r.dx = table.address.offset;
    pc::intr(0x10, r);
}

}  // namespace

std::string obrNameFor(std::string_view pcxName) {
    std::string base(pcxName);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot, 4);
    return base + ".obr";
}

bool convertPicture(std::string_view pcxName, const pc::HeapBlock& dacBlock, bool* refused) {
    if (refused) *refused = false;
    pc::File in;
    if (!in.reset(pcxName, pc::dos::OpenMode::Read)) return false;
    std::array<uint8_t, kPcxHeaderSize> headerBytes;
    in.read(headerBytes.data(), kPcxHeaderSize);
    PcxHeader header = decodePcxHeader(headerBytes);

    uint32_t size = in.size();
    if (std::string why = sizeRefusal(header, size - kPcxHeaderSize); !why.empty()) {
        pc::dos::writeErrorLine("pcx2obr: " + std::string(pcxName) + ": " + why);
        if (refused) *refused = true;
        return false;
    }
    if (size >= kPcxPaletteTrailer) {
        std::vector<uint8_t> trailer(kPcxPaletteTrailer);
        in.seek(size - kPcxPaletteTrailer);
        in.read(trailer.data(), kPcxPaletteTrailer);
        if (auto palette = pcxPalette(trailer)) loadDac(*palette, dacBlock);
    }
    std::vector<uint8_t> data(size > kPcxHeaderSize ? size - kPcxHeaderSize : 0);
    in.seek(kPcxHeaderSize);
    in.read(data.data(), uint32_t(data.size()));
    in.close();

    pc::FileSave out;  // a picture is replaced whole or not at all
    if (!out.begin(obrNameFor(pcxName))) return false;
    auto obrHeader = formats::encodeObrHeader({header.xMax, header.yMax});
    std::vector<uint8_t> block(obrHeader.begin(), obrHeader.end());
    block.reserve(kOutputBlock + header.width());
    decodePcxRows(header, data, [&](std::span<const uint8_t> row) {
        block.insert(block.end(), row.begin(), row.end());
        if (block.size() >= kOutputBlock) {
            out.write(block.data(), uint32_t(block.size()));
            block.clear();
        }
    });
    if (!block.empty()) out.write(block.data(), uint32_t(block.size()));
    return out.commit();
}

void convertAllPictures() {
    pc::HeapBlock dacBlock = pc::staticData(kPcxPaletteSize);
    bool skipped = false;
    for (const auto& entry : pc::dos::findFiles("*.PCX", pc::dos::kAttrArchive)) {
        bool refused = false;
        convertPicture(entry.name, dacBlock, &refused);
        skipped = skipped || refused;
    }
    if (skipped) pc::dos::terminate(1);
}

}  // namespace pcx2obr
