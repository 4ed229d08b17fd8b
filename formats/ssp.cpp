/*
 * Writes palettes as colour triples and overlays such triples on an earlier palette.
 */
#include "formats/ssp.h"

#include <algorithm>

namespace formats {

std::vector<uint8_t> encodeSsp(const Palette& palette) {
    std::vector<uint8_t> out;
    out.reserve(kSspFileSize);
    for (const auto& e : palette) {
        out.push_back(e.red);
        out.push_back(e.green);
        out.push_back(e.blue);
    }
    return out;
}

SspLoad loadSspRecords(const Palette& previous, std::span<const uint8_t> file) {
    SspLoad result;
    // Starting from the old palette keeps entries the file does not reach, and both error returns
    // hand it back unchanged.
    result.palette = previous;
    if (file.empty()) {
        result.error = SspError::Empty;
        return result;
    }
    if (file.size() % kSspRecordSize != 0) {
        result.error = SspError::PartialRecord;
        return result;
    }
    size_t records = file.size() / kSspRecordSize;
    for (size_t i = 0; i < records; ++i) {
        // The cast wraps the index: record 256 lands on entry 0.
        auto& e = result.palette[uint8_t(i)];
        e.red = file[i * 3];
        e.green = file[i * 3 + 1];
        e.blue = file[i * 3 + 2];
    }
    // Wrapped records set no new entries, so 257 records still count as 256.
    result.entriesSet = uint16_t(std::min<size_t>(records, 256));
    return result;
}

}  // namespace formats
