#include "tools/pcx2obr/pcx2obr.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formats/obr.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/runtime/file.h"
#include "tools/pcx2obr/pcx_check.h"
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

namespace {

Conversion refuse(std::string_view pcxName, const std::string& why) {
    pc::dos::writeErrorLine("pcx2obr: " + std::string(pcxName) + ": " + why);
    return Conversion::Refused;
}

}  // namespace

Conversion convertPicture(std::string_view pcxName, const pc::HeapBlock& dacBlock) {
    pc::File in;
    if (!in.reset(pcxName, pc::dos::OpenMode::Read)) return Conversion::NotDone;
    uint32_t size = in.size();
    std::array<uint8_t, kPcxHeaderSize> headerBytes{};
    in.read(headerBytes.data(), std::min(size, kPcxHeaderSize));
    if (std::string why = whyNotConvertible(headerBytes, size); !why.empty()) return refuse(pcxName, why);
    PcxHeader header = decodePcxHeader(headerBytes);

    if (std::string why = sizeRefusal(header, size - kPcxHeaderSize); !why.empty()) return refuse(pcxName, why);
    uint32_t dataEnd = size;
    if (size >= kPcxPaletteTrailer) {
        std::vector<uint8_t> trailer(kPcxPaletteTrailer);
        in.seek(size - kPcxPaletteTrailer);
        in.read(trailer.data(), kPcxPaletteTrailer);
        if (auto palette = pcxPalette(trailer)) {
            loadDac(*palette, dacBlock);
            // The picture's data end where its palette begins.
            if (size >= kPcxHeaderSize + kPcxPaletteTrailer) dataEnd = size - kPcxPaletteTrailer;
        }
    }
    // Kept from picture to picture: no fresh pages to fault in for each one.
    static std::vector<uint8_t> data, pixels;
    data.resize(dataEnd - kPcxHeaderSize);
    in.seek(kPcxHeaderSize);
    in.read(data.data(), uint32_t(data.size()));
    in.close();
    if (uint32_t rows = decodePcxPixels(header, data, pixels); rows < header.height())
        return refuse(pcxName, "its data end in row " + std::to_string(rows + 1) + " of " +
                                   std::to_string(header.height()) + ", before the picture is filled");

    pc::FileSave out;  // a picture is replaced whole or not at all
    if (!out.begin(obrNameFor(pcxName))) return Conversion::NotDone;
    auto obrHeader = formats::encodeObrHeader({uint16_t(header.width() - 1), uint16_t(header.height() - 1)});
    out.write(obrHeader.data(), uint32_t(obrHeader.size()));
    for (size_t at = 0; at < pixels.size(); at += kOutputBlock)
        out.write(pixels.data() + at, uint32_t(std::min<size_t>(kOutputBlock, pixels.size() - at)));
    return out.commit() ? Conversion::Done : Conversion::NotDone;
}

bool convertAllPictures() {
    pc::HeapBlock dacBlock = pc::staticData(kPcxPaletteSize);
    auto entries = pc::dos::findFiles("*.PCX", pc::dos::kAttrArchive);
    // Names that give one OBR to DOS (they differ only in letter case): none of them is
    // converted, so that no picture is written over another.
    std::map<std::string, std::vector<std::string>> byObr;
    for (const auto& entry : entries) byObr[pc::dos::foldedName(obrNameFor(entry.name))].push_back(entry.name);
    bool anyRefused = false;
    for (const auto& [obr, names] : byObr) {
        if (names.size() < 2) continue;
        std::string list;
        for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
        pc::dos::writeErrorLine("pcx2obr: " + list + ": all would be written to " + obrNameFor(names.front()) +
                                " (DOS takes names without regard to letter case); none of them is converted");
        anyRefused = true;
    }
    for (const auto& entry : entries) {
        if (byObr[pc::dos::foldedName(obrNameFor(entry.name))].size() > 1) continue;
        if (convertPicture(entry.name, dacBlock) == Conversion::Refused) anyRefused = true;
    }
    return !anyRefused;
}

}  // namespace pcx2obr
