#include "tools/pal2ssp/pal2ssp.h"

#include <vector>

#include "platform/dos/dos.h"
#include "platform/runtime/file.h"
#include "tools/pal2ssp/pal_convert.h"

namespace pal2ssp {

bool convertPalette(std::string_view palName) {
    pc::File in;
    if (!in.reset(palName, pc::dos::OpenMode::Read)) return false;
    pc::FileSave out;  // a palette is replaced whole or not at all
    if (!out.begin(sspNameFor(palName))) return false;
    std::vector<uint8_t> text(in.size());
    in.read(text.data(), uint32_t(text.size()));
    auto ssp = palToSsp(text);
    in.close();
    out.write(ssp.data(), uint32_t(ssp.size()));
    return out.commit();
}

void convertAllPalettes() {
    for (const auto& entry : pc::dos::findFiles("*.PAL", pc::dos::kAttrArchive))
        convertPalette(entry.name);
}

}  // namespace pal2ssp
