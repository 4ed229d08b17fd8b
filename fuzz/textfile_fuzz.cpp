// The editable text file of texty.def: the reader, and both round trips: a file it
// takes gives the same texty.def again through an export, and any texty.def that
// exports comes back byte for byte.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/assets/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    assets::TextsImport read = assets::importTexts(text);
    if (read.textyDef) {
        assets::TextsExport shown = assets::exportTexts(*read.textyDef);
        if (!shown.text || assets::importTexts(*shown.text).textyDef != read.textyDef) std::abort();
    }
    assets::TextsExport shown = assets::exportTexts({data, size});
    if (shown.text) {
        assets::TextsImport back = assets::importTexts(*shown.text);
        if (!back.textyDef || *back.textyDef != std::vector<uint8_t>(data, data + size)) std::abort();
    }
    return 0;
}
