/*
 * Reads each palette whole, has it turned into SSP bytes in memory, and only then opens the
 * output. A refusal is thus known before any SSP is begun.
 */
#include "tools/pal2ssp/pal2ssp.h"

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/runtime/file.h"
#include "tools/pal2ssp/pal_convert.h"

namespace pal2ssp {

Conversion convertPalette(std::string_view palName) {
    pc::File in;
    if (!in.reset(palName, pc::dos::OpenMode::Read)) return Conversion::NotDone;
    std::vector<uint8_t> bytes(in.size());
    in.read(bytes.data(), uint32_t(bytes.size()));
    in.close();
    PaletteRead palette = readPalette(bytes);
    if (!palette.refusal.empty()) {
        pc::dos::writeErrorLine("pal2ssp: " + std::string(palName) + ": " + palette.refusal);
        return Conversion::Refused;
    }
    pc::FileSave out;  // a palette is replaced whole or not at all
    if (!out.begin(sspNameFor(palName))) return Conversion::NotDone;
    out.write(palette.ssp.data(), uint32_t(palette.ssp.size()));
    // Until commit succeeds the conversion does not count as done.
    return out.commit() ? Conversion::Done : Conversion::NotDone;
}

bool convertAllPalettes() {
    bool anyRefused = false;
    // A refusal is only remembered, so the files after it are still converted; NotDone leaves the
    // result unchanged.
    for (const auto& entry : pc::dos::findFiles("*.PAL", pc::dos::kAttrArchive))
        if (convertPalette(entry.name) == Conversion::Refused) anyRefused = true;
    return !anyRefused;
}

}  // namespace pal2ssp
