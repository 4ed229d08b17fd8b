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
    // The rest of the file in one read, into storage kept from picture to picture (no
    // fresh pages to fault in for each one); the palette is its last 769 bytes.
    static std::vector<uint8_t> rest, obr;
    rest.resize(size - std::min(size, kPcxHeaderSize));
    in.read(rest.data(), uint32_t(rest.size()));
    in.close();
    std::span<const uint8_t> data(rest);
    if (size >= kPcxPaletteTrailer) {
        // The trailer may reach back into the header of a very short file.
        std::array<uint8_t, kPcxPaletteTrailer> trailer{};
        const uint32_t fromHeader = kPcxPaletteTrailer - std::min<uint32_t>(kPcxPaletteTrailer, uint32_t(rest.size()));
        std::copy(headerBytes.end() - fromHeader, headerBytes.end(), trailer.begin());
        std::copy(rest.end() - (kPcxPaletteTrailer - fromHeader), rest.end(), trailer.begin() + fromHeader);
        if (auto palette = pcxPalette(trailer)) {
            loadDac(*palette, dacBlock);
            // The picture's data end where its palette begins.
            if (fromHeader == 0) data = data.first(data.size() - kPcxPaletteTrailer);
        }
    }
    // The OBR whole, its pixels decoded straight after its header, and written at once.
    const auto obrHeader = formats::encodeObrHeader({uint16_t(header.width() - 1), uint16_t(header.height() - 1)});
    obr.resize(obrHeader.size() + size_t(header.width()) * header.height());
    std::copy(obrHeader.begin(), obrHeader.end(), obr.begin());
    if (uint32_t rows = decodePcxPixels(header, data, obr.data() + obrHeader.size()); rows < header.height())
        return refuse(pcxName, "its data end in row " + std::to_string(rows + 1) + " of " +
                                   std::to_string(header.height()) + ", before the picture is filled");

    pc::FileSave out;  // a picture is replaced whole or not at all
    if (!out.begin(obrNameFor(pcxName))) return Conversion::NotDone;
    out.write(obr.data(), uint32_t(obr.size()));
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
