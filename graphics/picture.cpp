#include "graphics/picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/obr.h"
#include "graphics/blend.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture_placement.h"
#include "platform/dos/dos.h"
#include "platform/runtime/file.h"

namespace {

// The row buffer holds one row while it is shrunk and blended; bytes past the row
// keep what earlier rows left there. The slack after it is only ever read.
std::array<uint8_t, kPictureRowBufferBytes> obrRowBuffer{};

constexpr uint32_t kReadBlock = 64 * 1024;
std::array<uint8_t, kReadBlock> readBlock;

// Rows of the open picture, read from the file a block at a time.
class RowReader {
public:
    RowReader(pc::File& file, std::string_view name) : file_(file), name_(name) {}

    void read(uint8_t* out, uint32_t count) {
        while (count > 0) {
            if (pos_ == len_) {
                len_ = file_.readSome(readBlock.data(), kReadBlock);
                pos_ = 0;
                if (len_ == 0) pc::dos::fatalIoError(100, name_);  // read past the end
            }
            uint32_t n = std::min(count, len_ - pos_);
            std::memcpy(out, readBlock.data() + pos_, n);
            pos_ += n;
            out += n;
            count -= n;
        }
    }

    // The next `count` bytes where they lie in the read block, to be used (and changed)
    // in place; copied to `spill` when they run past the block's end.
    uint8_t* next(uint32_t count, uint8_t* spill) {
        if (len_ - pos_ >= count) {
            uint8_t* at = readBlock.data() + pos_;
            pos_ += count;
            return at;
        }
        read(spill, count);
        return spill;
    }

private:
    pc::File& file_;
    std::string_view name_;
    uint32_t pos_ = 0, len_ = 0;
};

// Sixteen pixels at a time; the compiler maps these to the host's vector registers.
using Pixels16 = uint8_t __attribute__((vector_size(16)));

// Writes the pixels of `source` that differ from `transparent` over `target`, sixteen
// at a time: a byte equal to `transparent` keeps the target's byte.
void copyOpaque(uint8_t* target, const uint8_t* source, int count, uint8_t transparent) {
    const Pixels16 key = Pixels16{} + transparent;
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        Pixels16 src, dst;
        std::memcpy(&src, source + k, 16);
        std::memcpy(&dst, target + k, 16);
        const Pixels16 opaque = Pixels16(src != key);
        const Pixels16 out = (src & opaque) | (dst & ~opaque);
        std::memcpy(target + k, &out, 16);
    }
    for (; k < count; ++k)
        if (source[k] != transparent) target[k] = source[k];
}

}  // namespace

uint8_t findBlendColour(uint8_t source, uint8_t destination, uint8_t percentage, uint8_t colourTolerance) {
    const auto& s = graphicsState().workingPalette[source];
    const auto& d = graphicsState().workingPalette[destination];
    const uint16_t mix[3] = {
        uint16_t((uint16_t(100 - percentage) * d.red + uint16_t(percentage) * s.red) / 100),
        uint16_t((uint16_t(100 - percentage) * d.green + uint16_t(percentage) * s.green) / 100),
        uint16_t((uint16_t(100 - percentage) * d.blue + uint16_t(percentage) * s.blue) / 100),
    };
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max(0, int(mix[k]) - colourTolerance);
        hi[k] = std::min(255, int(mix[k]) + colourTolerance);
    }
    const Palette& palette = graphicsState().workingPalette;
    for (int j = 0; j < 256; ++j) {
        const auto& e = palette[j];
        if (lo[0] <= e.red && e.red <= hi[0] && lo[1] <= e.green && e.green <= hi[1] && lo[2] <= e.blue &&
            e.blue <= hi[2])
            return uint8_t(j);
    }
    return 0;
}

namespace {

// Shrinks a row in place: byte j moves to to[j], in ascending order, the last one
// landing on a place winning.
[[gnu::noinline]] void shrinkRow(uint8_t* row, const uint16_t* to, int last) {
    for (int j = 0; j <= last; ++j) row[to[j]] = row[j];
}

// Writes one prepared row: blends it over the target row when asked, else draws its
// opaque pixels (every `step`th byte in VGA). A row kept in the row buffer is blended in
// place first, as what it holds outlives the draw.
void drawRow(uint8_t* row, const PicturePlacement& place, int targetRow, bool blend, bool rowKept,
             uint8_t transparent) {
    uint8_t* target = frameRow(targetRow) + place.screenLeft;
    const int first = place.firstColumn, last = place.lastColumn;
    if (blend && !rowKept) {
        blendOver(target, row, place.step, first, last);
        return;
    }
    if (blend) blendRowInPlace(row, place.step, target, first, last);
    if (place.step == 1) {
        copyOpaque(target + first, row + first, last - first + 1, transparent);
        return;
    }
    for (int k = first; k <= last; ++k) {
        const uint8_t p = row[ptrdiff_t(k) * place.step];
        if (p != transparent) target[k] = p;
    }
}

}  // namespace

bool drawPicture(std::string_view name, int16_t x0, int16_t y0, uint8_t scalePercent, uint8_t opacityPercent,
                 uint8_t anchor, PictureColours colours, int* lastLine) {
    pc::File file;
    if (!file.reset(name, pc::dos::OpenMode::Read)) return false;
    std::array<uint8_t, formats::kObrHeaderSize> headerBytes;
    RowReader reader(file, name);
    reader.read(headerBytes.data(), uint32_t(headerBytes.size()));
    const formats::ObrHeader header = *formats::decodeObrHeader(headerBytes);
    if (!formats::fitsObrRowBuffer(header)) return false;  // wider than the row buffer
    const int maxX = header.maxX, maxY = header.maxY;

    const PicturePlacement place = placePicture(maxX, maxY, x0, y0, scalePercent, anchor,
                                                graphicsState().videoMode == kVesaMode);
    if (lastLine) *lastLine = place.lastLine;

    // Where each byte lands when a row is shrunk, once for the whole picture.
    const bool shrunk = place.shrunk;
    const int shrinkLast = place.shrinkLast;
    static std::array<uint16_t, kPictureRowBufferBytes> shrinkTo;
    for (int j = 0; j <= shrinkLast; ++j) shrinkTo[j] = uint16_t(place.shrinkTarget(j));

    const uint8_t opacity = std::min<uint8_t>(opacityPercent, 100);
    const bool blend = opacity != 100;
    if (blend) prepareBlend(opacity, colours.transparentColour, colours.colourTolerance);
    const int height = frameHeight();
    const bool anyColumn = place.firstColumn <= place.lastColumn;
    uint8_t* const buffer = obrRowBuffer.data();

    // Full-size rows are used where they were read; the row buffer gets the last one at
    // the end, as if every row had passed through it. Only a shrunk row and the last one
    // stay there, blended.
    const uint8_t* lastRow = buffer;
    for (int i = 0; i <= maxY; ++i) {
        uint8_t* row = buffer;
        if (shrunk) reader.read(buffer, uint32_t(maxX + 1));
        else row = reader.next(uint32_t(maxX + 1), buffer);
        lastRow = row;
        if (!place.rowShown(i)) continue;
        if (shrunk) shrinkRow(buffer, shrinkTo.data(), shrinkLast);
        const int ty = place.targetRow(i);
        if (ty < 0 || ty >= height || !anyColumn) continue;
        drawRow(row, place, ty, blend, shrunk || i == maxY, colours.transparentColour);
    }
    if (lastRow != buffer) std::memcpy(buffer, lastRow, size_t(maxX) + 1);
    file.close();
    return true;
}
